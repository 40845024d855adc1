# Cross-builds the 32-bit Windows DLL with MinGW-w64. The -posix compilers
# are required: with the default thread model std::mutex and std::thread do
# not exist. TESSEL_WINDOWS_DEPS names the prefix that
# scripts/build-windows-deps filled (TinyXML, nettle, Boost headers).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(TESSEL_MINGW_HOST i686-w64-mingw32)
set(CMAKE_C_COMPILER ${TESSEL_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TESSEL_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${TESSEL_MINGW_HOST}-windres)

if(NOT TESSEL_WINDOWS_DEPS)
    set(TESSEL_WINDOWS_DEPS "$ENV{TESSEL_WINDOWS_DEPS}")
endif()
if(NOT TESSEL_WINDOWS_DEPS)
    message(FATAL_ERROR "Set TESSEL_WINDOWS_DEPS to the prefix made by scripts/build-windows-deps")
endif()
set(TESSEL_WINDOWS_DEPS "${TESSEL_WINDOWS_DEPS}" CACHE PATH "MinGW dependency prefix" FORCE)
# try_compile projects see the toolchain file again; hand them the prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TESSEL_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${TESSEL_MINGW_HOST} ${TESSEL_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config answers from the dependency prefix only, never from the
# machine's own (Linux) libraries.
set(ENV{PKG_CONFIG_LIBDIR} "${TESSEL_WINDOWS_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Everything static: the DLL and the test programs then import only system
# DLLs (no libgcc, libstdc++ or winpthread DLL to ship beside them).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under Wine.
get_filename_component(TESSEL_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${TESSEL_SOURCE_ROOT}/scripts/wine-run")

# What `cmake --install` (and `cpack -G ZIP`) puts in place for the 32-bit
# Windows DLL: bin/VerdantaTessel.dll, stripped; lib/libVerdantaTessel.dll.a,
# the import library for hosts that link the DLL rather than load it;
# include/tessel2.h. The Debug component holds the DLL's debug information
# beside it. Windows needs no dialog launcher: the DLL starts rundll32.exe.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME Runtime)
include(${CMAKE_CURRENT_LIST_DIR}/SplitDebugInfo.cmake)

# Installing and packing take what the build made and build nothing: the
# install target and cpack would otherwise build all of ALL first, every test
# suite included. The check below names what is missing.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(CODE "
    foreach(file $<TARGET_FILE:verdanta_tessel> $<TARGET_LINKER_FILE:verdanta_tessel> ${TESSEL_DEBUG_INFO_DIR}/verdanta_tessel.debug)
        if(NOT EXISTS \${file})
            message(FATAL_ERROR \"Nothing installed: \${file} is not built yet. Build it with: \"
                \"cmake --build ${PROJECT_BINARY_DIR} --target tessel_installable\")
        endif()
    endforeach()
    " COMPONENT Runtime)
install(TARGETS verdanta_tessel
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/tessel2.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
tessel_install_split_debug_info(verdanta_tessel ${CMAKE_INSTALL_BINDIR})
tessel_add_debug_info_target()
add_custom_target(tessel_installable DEPENDS verdanta_tessel tessel_debug_info)

include(${CMAKE_CURRENT_LIST_DIR}/Packaging.cmake)

# Installs the build tree into a fresh folder, moves the installed tree
# elsewhere (the package must not depend on where it was installed), then
# configures, builds and runs the host project of host/ against it, and asks
# the pkg-config file for its version.
#
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DHOST_SOURCE=... -DEXPECTED_VERSION=...
#         [-DHOST_C_COMPILER=...] [-DHOST_C_FLAGS=...] -P CheckInstalledPackage.cmake
foreach(variable BUILD_DIR WORK_DIR HOST_SOURCE EXPECTED_VERSION)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} is not set")
    endif()
endforeach()

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "failed (${result}): ${ARGN}\n${output}")
    endif()
    set(run_output "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/installed)
file(RENAME ${WORK_DIR}/installed ${WORK_DIR}/moved)
set(prefix ${WORK_DIR}/moved)

set(configure_arguments -S ${HOST_SOURCE} -B ${WORK_DIR}/host-build
    -DCMAKE_PREFIX_PATH=${prefix} -DTESSEL_EXPECTED_VERSION=${EXPECTED_VERSION})
if(HOST_C_COMPILER)
    list(APPEND configure_arguments -DCMAKE_C_COMPILER=${HOST_C_COMPILER})
endif()
if(HOST_C_FLAGS)
    list(APPEND configure_arguments "-DCMAKE_C_FLAGS=${HOST_C_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${HOST_C_FLAGS}")
endif()
run(${CMAKE_COMMAND} ${configure_arguments})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/host-build)
run(${WORK_DIR}/host-build/package_host)
message(STATUS "package host: ${run_output}")
if(NOT run_output MATCHES "^VerdantaTessel \\(")
    message(FATAL_ERROR "the host printed no identity: ${run_output}")
endif()

find_program(PKG_CONFIG_EXECUTABLE pkg-config)
if(PKG_CONFIG_EXECUTABLE)
    file(GLOB pc_files ${prefix}/*/pkgconfig/verdanta_tessel.pc ${prefix}/*/*/pkgconfig/verdanta_tessel.pc)
    if(NOT pc_files)
        message(FATAL_ERROR "no verdanta_tessel.pc under ${prefix}")
    endif()
    list(GET pc_files 0 pc_file)
    get_filename_component(pc_dir ${pc_file} DIRECTORY)
    set(ENV{PKG_CONFIG_PATH} ${pc_dir})
    set(ENV{PKG_CONFIG_LIBDIR} ${pc_dir})
    run(${PKG_CONFIG_EXECUTABLE} --modversion verdanta_tessel)
    string(STRIP "${run_output}" pc_version)
    if(NOT pc_version STREQUAL EXPECTED_VERSION)
        message(FATAL_ERROR "pkg-config names version ${pc_version}, the build ${EXPECTED_VERSION}")
    endif()
    run(${PKG_CONFIG_EXECUTABLE} --variable=module verdanta_tessel)
    string(STRIP "${run_output}" module)
    if(NOT EXISTS ${module})
        message(FATAL_ERROR "pkg-config names the module ${module}, which does not exist")
    endif()
endif()

# What `cmake --install` puts in place: the adapter library, its public
# header, the configuration dialog's launcher and window module (beside the
# library, which starts the launcher from its own folder), the probe, and a
# pkg-config file and a CMake package for hosts that build against tessel2.h.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The project's version, which it takes from tessel2.h.
set(TESSEL_PACKAGE_VERSION ${PROJECT_VERSION})

# Files go into two components: Runtime (everything a host needs, binaries
# stripped) and Debug (their debug information, SplitDebugInfo.cmake).
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME Runtime)
include(${CMAKE_CURRENT_LIST_DIR}/SplitDebugInfo.cmake)

# Installing and packing take what the build made and build nothing: the
# install target and cpack would otherwise build all of ALL first, every test
# suite included. The check below names what is missing.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# Everything that `cmake --install` copies out of the build tree. The library
# starts the dialog's launcher from its own folder, so they go together.
set(TESSEL_INSTALLED_TARGETS verdanta_tessel tessel-dialog-runner verdanta_tessel_dialog tessel-probe)
if(TARGET _tessel)
    list(APPEND TESSEL_INSTALLED_TARGETS _tessel)
endif()

# A build of single targets (as scripts/demo makes) may lack some of them.
# The install then stops before it copies anything, rather than half way.
set(TESSEL_INSTALLED_FILES "")
foreach(target ${TESSEL_INSTALLED_TARGETS})
    list(APPEND TESSEL_INSTALLED_FILES $<TARGET_FILE:${target}> ${TESSEL_DEBUG_INFO_DIR}/${target}.debug)
endforeach()
foreach(component Runtime Debug)
    install(CODE "
        set(missing \"\")
        foreach(file ${TESSEL_INSTALLED_FILES})
            if(NOT EXISTS \${file})
                string(APPEND missing \"\n  \${file}\")
            endif()
        endforeach()
        if(missing)
            message(FATAL_ERROR \"Nothing installed: these files are not built yet:\${missing}\\n\"
                \"Build them with: cmake --build ${PROJECT_BINARY_DIR} --target tessel_installable\")
        endif()
        " COMPONENT ${component})
endforeach()

# Hosts that use CMake find the library with find_package(VerdantaTessel):
# the imported target VerdantaTessel::VerdantaTessel carries the library and
# the folder of tessel2.h.
set_target_properties(verdanta_tessel PROPERTIES EXPORT_NAME VerdantaTessel)
install(TARGETS verdanta_tessel EXPORT VerdantaTesselTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Runtime
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/tessel2.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The guides that the written configuration files and the probe point to.
install(FILES ${PROJECT_SOURCE_DIR}/docs/administrator-guide.md ${PROJECT_SOURCE_DIR}/docs/host-guide.md
              ${PROJECT_SOURCE_DIR}/docs/logging.md ${PROJECT_SOURCE_DIR}/docs/security.md
              ${PROJECT_SOURCE_DIR}/docs/probe.md ${PROJECT_SOURCE_DIR}/docs/recordings.md
              ${PROJECT_SOURCE_DIR}/docs/installing.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/verdanta-tessel)
install(TARGETS tessel-dialog-runner RUNTIME DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS verdanta_tessel_dialog LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS tessel-probe RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The Python package goes where the prefix's Python looks, which is known
# only at install time: cpack installs this build into /usr. Debian's python3
# searches lib/python3/dist-packages under /usr, lib/python3.X/dist-packages
# under /usr/local. The extension finds the library in the prefix's lib
# folder through a relative rpath, except under /usr, whose library folder
# the loader searches anyway (and where Debian forbids rpaths).
if(TARGET _tessel)
    set(TESSEL_PYTHON_SOURCE_FILES "")
    foreach(source ${TESSEL_PYTHON_SOURCES})
        list(APPEND TESSEL_PYTHON_SOURCE_FILES ${PROJECT_SOURCE_DIR}/python/verdanta_tessel/${source})
    endforeach()
    install(CODE "
        # cpack installs into a staging folder that ends in /usr.
        string(REGEX MATCH \"(^|/)usr/?$\" tessel_into_usr \"\${CMAKE_INSTALL_PREFIX}\")
        if(\"${TESSEL_PYTHON_INSTALL_DIR}\" STREQUAL \"\")
            if(tessel_into_usr)
                set(TESSEL_PYTHON_DIR lib/python3/dist-packages)
            else()
                set(TESSEL_PYTHON_DIR ${TESSEL_PYTHON_SITE_DIR})
            endif()
        else()
            set(TESSEL_PYTHON_DIR \"${TESSEL_PYTHON_INSTALL_DIR}\")
        endif()
        set(package \"\${CMAKE_INSTALL_PREFIX}/\${TESSEL_PYTHON_DIR}/verdanta_tessel\")
        file(INSTALL DESTINATION \"\${package}\" TYPE FILE FILES ${TESSEL_PYTHON_SOURCE_FILES})
        file(INSTALL DESTINATION \"\${package}\" TYPE MODULE FILES $<TARGET_FILE:_tessel>)
        set(module \"\$ENV{DESTDIR}\${package}/$<TARGET_FILE_NAME:_tessel>\")
        file(RELATIVE_PATH to_lib \"\${package}\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}\")
        if(tessel_into_usr)
            file(RPATH_REMOVE FILE \"\${module}\")
        else()
            file(RPATH_SET FILE \"\${module}\" NEW_RPATH \"\$ORIGIN/\${to_lib}\")
        endif()
        " COMPONENT Runtime)
    install(FILES ${PROJECT_SOURCE_DIR}/docs/python.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/verdanta-tessel)
    tessel_install_split_debug_info(_tessel "\${TESSEL_PYTHON_DIR}/verdanta_tessel")
endif()

tessel_install_split_debug_info(verdanta_tessel ${CMAKE_INSTALL_LIBDIR})
tessel_install_split_debug_info(tessel-dialog-runner ${CMAKE_INSTALL_LIBDIR})
tessel_install_split_debug_info(verdanta_tessel_dialog ${CMAKE_INSTALL_LIBDIR})
tessel_install_split_debug_info(tessel-probe ${CMAKE_INSTALL_BINDIR})
tessel_add_debug_info_target()
add_custom_target(tessel_installable DEPENDS ${TESSEL_INSTALLED_TARGETS} tessel_debug_info)
if(TARGET verdanta_tessel_python)
    # and the package's Python half beside the extension in the build folder
    add_dependencies(tessel_installable verdanta_tessel_python)
endif()

# The file finds its prefix from its own place, so an install with
# `cmake --install --prefix` elsewhere still points at the right files.
# Hosts linked with its Libs find the library at run time through an rpath
# to its folder, except in an install into /usr, whose library folder is one
# that the dynamic loader searches anyway (and where Debian forbids rpaths).
file(RELATIVE_PATH TESSEL_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
set(TESSEL_PC_RPATH " -Wl,-rpath,\${libdir}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/verdanta_tessel.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/rpath/verdanta_tessel.pc @ONLY)
set(TESSEL_PC_RPATH "")
configure_file(${CMAKE_CURRENT_LIST_DIR}/verdanta_tessel.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/system/verdanta_tessel.pc @ONLY)
install(CODE "
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
        set(pc_file ${PROJECT_BINARY_DIR}/pkgconfig/system/verdanta_tessel.pc)
    else()
        set(pc_file ${PROJECT_BINARY_DIR}/pkgconfig/rpath/verdanta_tessel.pc)
    endif()
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\" TYPE FILE FILES \${pc_file})
    ")

# The CMake package. The generated targets file computes the prefix from its
# own place as the pkg-config file does, so the tree may be moved.
set(TESSEL_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/VerdantaTessel)
install(EXPORT VerdantaTesselTargets NAMESPACE VerdantaTessel:: DESTINATION ${TESSEL_CMAKE_PACKAGE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/VerdantaTesselConfig.cmake.in
    ${PROJECT_BINARY_DIR}/VerdantaTesselConfig.cmake
    INSTALL_DESTINATION ${TESSEL_CMAKE_PACKAGE_DIR}
    NO_SET_AND_CHECK_MACRO NO_CHECK_REQUIRED_COMPONENTS_MACRO)
# Before 1.0 a minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VerdantaTesselConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VerdantaTesselConfig.cmake ${PROJECT_BINARY_DIR}/VerdantaTesselConfigVersion.cmake
        DESTINATION ${TESSEL_CMAKE_PACKAGE_DIR})

include(${CMAKE_CURRENT_LIST_DIR}/Packaging.cmake)

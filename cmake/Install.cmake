# What `cmake --install` puts in place: the adapter library, its public
# header, the configuration dialog's launcher and window module (beside the
# library, which starts the launcher from its own folder), the probe, and a
# pkg-config file and a CMake package for hosts that build against tessel2.h.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The project's version, which it takes from tessel2.h.
set(TESSEL_PACKAGE_VERSION ${PROJECT_VERSION})

# Hosts that use CMake find the library with find_package(VerdantaTessel):
# the imported target VerdantaTessel::VerdantaTessel carries the library and
# the folder of tessel2.h.
set_target_properties(verdanta_tessel PROPERTIES EXPORT_NAME VerdantaTessel)
install(TARGETS verdanta_tessel EXPORT VerdantaTesselTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/tessel2.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

if(TARGET tessel-dialog-runner)
    install(TARGETS tessel-dialog-runner RUNTIME DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
if(TARGET verdanta_tessel_dialog)
    install(TARGETS verdanta_tessel_dialog LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
if(TARGET tessel-probe)
    install(TARGETS tessel-probe RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The file finds its prefix from its own place, so an install with
# `cmake --install --prefix` elsewhere still points at the right files.
file(RELATIVE_PATH TESSEL_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
configure_file(${CMAKE_CURRENT_LIST_DIR}/verdanta_tessel.pc.in ${PROJECT_BINARY_DIR}/verdanta_tessel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/verdanta_tessel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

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

# What `cmake --install` puts in place: the adapter library, its public
# header, the configuration dialog's launcher and window module (beside the
# library, which starts the launcher from its own folder), the probe, and a
# pkg-config file for hosts that build against tessel2.h.
include(GNUInstallDirs)

# The project declares no version of its own yet; this is the package's.
set(TESSEL_PACKAGE_VERSION 0.1.0)

install(TARGETS verdanta_tessel LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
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

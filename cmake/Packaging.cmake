# Packages made with CPack from an installed build (`cpack` in the build
# folder; docs/installing.md):
#   Linux:   cpack -G DEB  ->  verdanta-tessel_<version>_<arch>.deb (Runtime)
#            and verdanta-tessel-dbgsym_<version>_<arch>.deb (Debug), for /usr
#   Windows: cpack -G ZIP  ->  VerdantaTessel-<version>-win32-Runtime.zip and
#            VerdantaTessel-<version>-win32-Debug.zip
set(CPACK_PACKAGE_NAME verdanta-tessel)
set(CPACK_PACKAGE_VENDOR Kovane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Data-source adapter for Verdanta batch-data aggregation servers (C interface tessel2.h)")
set(TESSEL_PACKAGE_CONTACT "VerdantaTessel maintainers <tessel@localhost>"
    CACHE STRING "The maintainer named in the packages")
set(CPACK_PACKAGE_CONTACT ${TESSEL_PACKAGE_CONTACT})
set(CPACK_COMPONENTS_ALL Runtime Debug)
set(CPACK_COMPONENT_RUNTIME_DISPLAY_NAME "VerdantaTessel")
set(CPACK_COMPONENT_DEBUG_DISPLAY_NAME "VerdantaTessel debug information")

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
    set(CPACK_PACKAGE_FILE_NAME VerdantaTessel-${PROJECT_VERSION}-win32)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEB_COMPONENT_INSTALL ON)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME verdanta-tessel)
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
    set(CPACK_DEBIAN_DEBUG_PACKAGE_NAME verdanta-tessel-dbgsym)
    set(CPACK_DEBIAN_DEBUG_PACKAGE_SECTION debug)
    set(CPACK_DEBIAN_DEBUG_PACKAGE_DEPENDS "verdanta-tessel (= ${PROJECT_VERSION})")
    # The shlibs file, and the ldconfig trigger that makes the library's
    # soname link known to the dynamic loader.
    # The Python package's extension is built for one Python; its Python
    # half needs numpy and pandas, which a host of the C library does not.
    if(TARGET _tessel)
        set(CPACK_DEBIAN_RUNTIME_PACKAGE_SUGGESTS
            "python3 (>= ${TESSEL_PYTHON_VERSION}), python3 (<< ${TESSEL_PYTHON_VERSION_NEXT}), python3-numpy, python3-pandas")
    endif()
    set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
    find_program(TESSEL_DPKG_SHLIBDEPS dpkg-shlibdeps)
    if(TESSEL_DPKG_SHLIBDEPS)
        # The dependencies as the binaries need them: the ODBC driver
        # manager, TinyXML, nettle, the C++ runtime, and GTK for the dialog.
        set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
    else()
        set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS
            "libc6, libstdc++6, libgcc-s1, libodbc2 | libodbc1, libtinyxml2.6.2v5, libnettle8, libgtk-3-0")
    endif()
endif()

include(CPack)

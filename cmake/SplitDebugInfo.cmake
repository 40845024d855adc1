# Installed binaries are stripped; their debug information goes into files of
# their own, in the install component "Debug".
#
# The build copies each installed binary's debug information into
# <build>/debug/<target>.debug (target tessel_debug_info, part of ALL).
# Installing the binary strips the installed copy and links it to that file
# (.gnu_debuglink, by name and checksum). The Debug component installs the
# file where debuggers look for it:
#   ELF:  lib/debug/.build-id/<xx>/<rest of the build id>.debug, the layout
#         GDB searches under its debug-file-directory (/usr/lib/debug for an
#         install into /usr) wherever the binary itself lies;
#   PE:   <target>.debug beside the DLL, where GDB follows the link.
# `cmake --install --strip` alone would throw the information away.

set(TESSEL_DEBUG_INFO_DIR ${PROJECT_BINARY_DIR}/debug)

if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "objcopy not found: it splits the installed binaries' debug information off")
endif()
if(NOT WIN32 AND NOT CMAKE_READELF)
    message(FATAL_ERROR "readelf not found: it reads the build id that names a debug file")
endif()

# tessel_install_split_debug_info(TARGET DESTINATION)
#   TARGET is installed by an install(TARGETS) rule of the caller, made
#   before this call, into DESTINATION (relative to the install prefix).
function(tessel_install_split_debug_info target destination)
    set(debug_file ${TESSEL_DEBUG_INFO_DIR}/${target}.debug)
    add_custom_command(OUTPUT ${debug_file}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${TESSEL_DEBUG_INFO_DIR}
        COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${debug_file}
        DEPENDS ${target}
        COMMENT "Copying the debug information of ${target}"
        VERBATIM)
    set_property(GLOBAL APPEND PROPERTY TESSEL_DEBUG_INFO_FILES ${debug_file})

    install(CODE "
        set(installed \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/$<TARGET_FILE_NAME:${target}>\")
        message(STATUS \"Stripping: \${installed}\")
        execute_process(
            COMMAND \"${CMAKE_OBJCOPY}\" --strip-unneeded --remove-section=.gnu_debuglink
                    \"\${installed}\" \"\${installed}.stripped\"
            RESULT_VARIABLE result)
        if(result EQUAL 0)
            execute_process(
                COMMAND \"${CMAKE_OBJCOPY}\" --add-gnu-debuglink=${debug_file}
                        \"\${installed}.stripped\" \"\${installed}\"
                RESULT_VARIABLE result)
        endif()
        file(REMOVE \"\${installed}.stripped\")
        if(NOT result EQUAL 0)
            message(FATAL_ERROR \"could not strip \${installed}\")
        endif()
        " COMPONENT Runtime)

    if(WIN32)
        install(FILES ${debug_file} DESTINATION ${destination} COMPONENT Debug)
    else()
        install(CODE "
            execute_process(COMMAND \"${CMAKE_READELF}\" --notes ${debug_file} ERROR_QUIET
                OUTPUT_VARIABLE notes RESULT_VARIABLE result)
            if(NOT result EQUAL 0 OR NOT notes MATCHES \"Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)\")
                message(FATAL_ERROR \"${debug_file} names no build id\")
            endif()
            file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/debug/.build-id/\${CMAKE_MATCH_1}\"
                TYPE FILE PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
                RENAME \"\${CMAKE_MATCH_2}.debug\" FILES ${debug_file})
            " COMPONENT Debug)
    endif()
endfunction()

# The target that makes every debug file; call after the last
# tessel_install_split_debug_info.
function(tessel_add_debug_info_target)
    get_property(files GLOBAL PROPERTY TESSEL_DEBUG_INFO_FILES)
    add_custom_target(tessel_debug_info ALL DEPENDS ${files})
endfunction()

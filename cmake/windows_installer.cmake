# The Windows setup program, Chronex-<version>-setup.exe in the build tree, made by Debian's
# NSIS from res/windows/installer.nsi as part of the default build.
find_program(CHRONEX_MAKENSIS makensis REQUIRED)

set(CHRONEX_INSTALLER_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/../res/windows/installer.nsi)
cmake_path(NORMAL_PATH CHRONEX_INSTALLER_SCRIPT)

# Packs GUI_TARGET as Chronex.exe and CLI_TARGET as chronex-sync.exe. The target
# chronex_installer builds it; its property CHRONEX_SETUP_PROGRAM names the file.
function(chronex_add_installer gui_target cli_target)
    set(setup ${CMAKE_BINARY_DIR}/Chronex-${PROJECT_VERSION}-setup.exe)
    # The 64-bit build's setup program is a 64-bit one, installing into the 64-bit Program
    # Files: the one its tests can run under 64-bit Wine.
    set(processor)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(processor -DAMD64)
    endif()
    add_custom_command(OUTPUT ${setup}
        COMMAND ${CHRONEX_MAKENSIS} -V2 -WX -INPUTCHARSET UTF8
            -DVERSION=${PROJECT_VERSION}
            -DGUI_PROGRAM=$<TARGET_FILE:${gui_target}>
            -DCLI_PROGRAM=$<TARGET_FILE:${cli_target}>
            -DOUTFILE=${setup}
            ${processor}
            ${CHRONEX_INSTALLER_SCRIPT}
        DEPENDS ${CHRONEX_INSTALLER_SCRIPT} ${gui_target} ${cli_target}
        COMMENT "Making the Windows installer Chronex-${PROJECT_VERSION}-setup.exe"
        VERBATIM)
    add_custom_target(chronex_installer ALL DEPENDS ${setup})
    set_target_properties(chronex_installer PROPERTIES CHRONEX_SETUP_PROGRAM ${setup})
endfunction()

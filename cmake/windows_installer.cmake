# The Windows installers, made in each Windows build tree as part of the default build and
# named by processor: Chronex-<version>-x64-setup.exe and Chronex-<version>-x64.msi in the
# 64-bit build, -x86 in the 32-bit one. Debian's NSIS makes the setup program from
# res/windows/installer.nsi, and wixl (msitools) the Windows Installer package from
# res/windows/chronex.wxs.
find_program(CHRONEX_MAKENSIS makensis REQUIRED)
find_program(CHRONEX_WIXL wixl REQUIRED)

set(CHRONEX_WINDOWS_RES ${CMAKE_CURRENT_LIST_DIR}/../res/windows)
cmake_path(NORMAL_PATH CHRONEX_WINDOWS_RES)

# Packs GUI_TARGET as Chronex.exe and CLI_TARGET as chronex-sync.exe. The target
# chronex_installer builds both installers; its properties CHRONEX_SETUP_PROGRAM and
# CHRONEX_MSI_PACKAGE name the files.
function(chronex_add_installer gui_target cli_target)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(arch x64)
        # A 64-bit setup program, installing into the 64-bit Program Files.
        set(processor -DAMD64)
    else()
        set(arch x86)
        set(processor)
    endif()
    set(name Chronex-${PROJECT_VERSION}-${arch})
    set(setup ${CMAKE_BINARY_DIR}/${name}-setup.exe)
    set(msi ${CMAKE_BINARY_DIR}/${name}.msi)
    # Made with Chronex.exe's resources (cmake/windows_resources.cmake).
    set(icon ${CMAKE_BINARY_DIR}/generated/windows/chronex.ico)

    add_custom_command(OUTPUT ${setup}
        COMMAND ${CHRONEX_MAKENSIS} -V2 -WX -INPUTCHARSET UTF8
            -DVERSION=${PROJECT_VERSION}
            -DGUI_PROGRAM=$<TARGET_FILE:${gui_target}>
            -DCLI_PROGRAM=$<TARGET_FILE:${cli_target}>
            -DICON=${icon}
            -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE
            -DOUTFILE=${setup}
            ${processor}
            ${CHRONEX_WINDOWS_RES}/installer.nsi
        DEPENDS ${CHRONEX_WINDOWS_RES}/installer.nsi ${gui_target} ${cli_target}
            ${PROJECT_SOURCE_DIR}/LICENSE
        COMMENT "Making the Windows setup program ${name}-setup.exe"
        VERBATIM)

    # Windows Installer compares three numbers of a product's version; the fourth would be
    # ignored. wixl finds the files by paths relative to where it runs.
    string(REGEX MATCH "^[0-9]+\\.[0-9]+\\.[0-9]+" msi_version ${PROJECT_VERSION})
    cmake_path(RELATIVE_PATH icon BASE_DIRECTORY ${CMAKE_BINARY_DIR} OUTPUT_VARIABLE msi_icon)
    add_custom_command(OUTPUT ${msi}
        COMMAND ${CHRONEX_WIXL} --arch ${arch} -o ${msi}
            -D Version=${msi_version} -D Arch=${arch}
            -D GuiProgram=$<TARGET_FILE_NAME:${gui_target}>
            -D CliProgram=$<TARGET_FILE_NAME:${cli_target}>
            -D Icon=${msi_icon}
            ${CHRONEX_WINDOWS_RES}/chronex.wxs
        DEPENDS ${CHRONEX_WINDOWS_RES}/chronex.wxs ${gui_target} ${cli_target}
        WORKING_DIRECTORY $<TARGET_FILE_DIR:${gui_target}>
        COMMENT "Making the Windows Installer package ${name}.msi"
        VERBATIM)

    add_custom_target(chronex_installer ALL DEPENDS ${setup} ${msi})
    set_target_properties(chronex_installer PROPERTIES
        CHRONEX_SETUP_PROGRAM ${setup} CHRONEX_MSI_PACKAGE ${msi})
endfunction()

# The Windows installers, made in each Windows build tree as part of the default build and
# named by processor: Chronex-<version>-x64-setup.exe and Chronex-<version>-x64.msi in the
# 64-bit build, -x86 in the 32-bit one. Debian's NSIS makes the setup program from
# res/win32/installer.nsi, and wixl (msitools) the Windows Installer package from
# res/win32/chronex.wxs.
find_program(CHRONEX_MAKENSIS makensis REQUIRED)
find_program(CHRONEX_WIXL wixl REQUIRED)
find_program(CHRONEX_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(CHRONEX_PNGTOPNM pngtopnm REQUIRED)
find_program(CHRONEX_PPMTOBMP ppmtobmp REQUIRED)

set(CHRONEX_WINDOWS_RES ${CMAKE_CURRENT_LIST_DIR}/../../res/win32)
cmake_path(NORMAL_PATH CHRONEX_WINDOWS_RES)

# Makes PICTURE, the 164 x 314 24-bit bitmap that Modern UI shows on the welcome and finish
# pages, from res/win32/installer-picture.svg, which shows res/chronex.svg: librsvg reads
# the icon only from the picture's own folder, so both are copied there.
function(chronex_add_setup_picture picture)
    cmake_path(GET picture PARENT_PATH dir)
    configure_file(${CHRONEX_WINDOWS_RES}/installer-picture.svg ${dir}/installer-picture.svg
        COPYONLY)
    configure_file(${PROJECT_SOURCE_DIR}/res/chronex.svg ${dir}/chronex.svg COPYONLY)
    # Rendered opaque; mixing any transparency with white, the page's own background.
    add_custom_command(OUTPUT ${picture}
        COMMAND ${CHRONEX_RSVG_CONVERT} --format=png --output=${dir}/installer-picture.png
            ${dir}/installer-picture.svg
        COMMAND ${CHRONEX_PNGTOPNM} -quiet -mix -background=white ${dir}/installer-picture.png
            | ${CHRONEX_PPMTOBMP} -quiet -bpp=24 > ${picture}
        DEPENDS ${dir}/installer-picture.svg ${dir}/chronex.svg
        COMMENT "Making the setup program's picture installer-picture.bmp"
        VERBATIM)
endfunction()

# Packs GUI_TARGET as Chronex.exe and CLI_TARGET as chronex-sync.exe. The target
# chronex_installer builds both installers; its properties CHRONEX_SETUP_PROGRAM and
# CHRONEX_MSI_PACKAGE name the files, and CHRONEX_SETUP_PICTURE the picture of the setup
# program's welcome and finish pages.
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
    # Made with Chronex.exe's resources (cmake/win32/resources.cmake).
    set(icon ${CMAKE_BINARY_DIR}/generated/windows/chronex.ico)
    set(picture ${CMAKE_BINARY_DIR}/generated/windows/installer-picture.bmp)
    chronex_add_setup_picture(${picture})

    add_custom_command(OUTPUT ${setup}
        COMMAND ${CHRONEX_MAKENSIS} -V2 -WX -INPUTCHARSET UTF8
            -DVERSION=${PROJECT_VERSION}
            -DGUI_PROGRAM=$<TARGET_FILE:${gui_target}>
            -DCLI_PROGRAM=$<TARGET_FILE:${cli_target}>
            -DICON=${icon}
            -DPICTURE=${picture}
            -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE
            -DOUTFILE=${setup}
            ${processor}
            ${CHRONEX_WINDOWS_RES}/installer.nsi
        DEPENDS ${CHRONEX_WINDOWS_RES}/installer.nsi ${gui_target} ${cli_target}
            ${PROJECT_SOURCE_DIR}/LICENSE ${picture}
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
        CHRONEX_SETUP_PROGRAM ${setup} CHRONEX_MSI_PACKAGE ${msi} CHRONEX_SETUP_PICTURE ${picture})
endfunction()

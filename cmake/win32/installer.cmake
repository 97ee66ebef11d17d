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

# What the installers say of Chronex is taken from where it is said once: the version from the
# project (PROJECT_VERSION, as the version record has it), the publisher from the version
# record's CompanyName (res/win32/chronex.rc.in), and the upgrade code, by which the setup
# program finds an installed package, from the package's source (res/win32/chronex.wxs).
function(chronex_read_once file pattern variable)
    file(STRINGS ${file} lines REGEX "${pattern}")
    list(LENGTH lines count)
    if(NOT count EQUAL 1)
        message(FATAL_ERROR "${file}: ${count} lines match ${pattern}, expected one")
    endif()
    string(REGEX MATCH "${pattern}" found "${lines}")
    set(${variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
endfunction()
chronex_read_once(${CHRONEX_WINDOWS_RES}/chronex.rc.in "VALUE \"CompanyName\", \"([^\"]+)\""
    CHRONEX_PUBLISHER)
chronex_read_once(${CHRONEX_WINDOWS_RES}/chronex.wxs "UpgradeCode=\"([0-9A-F-]+)\""
    CHRONEX_UPGRADE_CODE)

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

# Makes SHIPPED, the program of TARGET as the installers carry it: the same sections byte for
# byte, without the debug sections and the symbols, which go to SHIPPED.debug beside it (named
# in the program's .gnu_debuglink, where gdb looks). So the installers carry the very code the
# tests ran, without the debug information (two thirds of a 64-bit program's file). objcopy
# stamps the file with SOURCE_DATE_EPOCH, the release time, so that the same commit ships the
# same files.
function(chronex_add_shipped_program target shipped)
    cmake_path(GET shipped FILENAME name)
    add_custom_command(OUTPUT ${shipped} ${shipped}.debug
        COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${shipped}.debug
        COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${CHRONEX_RELEASE_TIME}
            ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${shipped}.debug
            $<TARGET_FILE:${target}> ${shipped}
        DEPENDS ${target}
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/shipped
        COMMENT "Making shipped/${name} without its debug sections"
        VERBATIM)
endfunction()

# Packs GUI_TARGET as Chronex.exe and CLI_TARGET as chronex-sync.exe. The target
# chronex_installer builds both installers; its properties CHRONEX_SETUP_PROGRAM and
# CHRONEX_MSI_PACKAGE name the files, and CHRONEX_SETUP_PICTURE the picture of the setup
# program's welcome and finish pages, and CHRONEX_SHIPPED_GUI and CHRONEX_SHIPPED_CLI the
# programs as packed (shipped/, their debug sections in .debug files beside them).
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
    set(shipped ${CMAKE_BINARY_DIR}/shipped)
    file(MAKE_DIRECTORY ${shipped})
    chronex_add_shipped_program(${gui_target} ${shipped}/Chronex.exe)
    chronex_add_shipped_program(${cli_target} ${shipped}/chronex-sync.exe)

    add_custom_command(OUTPUT ${setup}
        COMMAND ${CHRONEX_MAKENSIS} -V2 -WX -INPUTCHARSET UTF8
            -DVERSION=${PROJECT_VERSION}
            "-DPUBLISHER=${CHRONEX_PUBLISHER}"
            -DUPGRADE_CODE=${CHRONEX_UPGRADE_CODE}
            -DGUI_PROGRAM=${shipped}/Chronex.exe
            -DCLI_PROGRAM=${shipped}/chronex-sync.exe
            -DICON=${icon}
            -DPICTURE=${picture}
            -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE
            -DOUTFILE=${setup}
            ${processor}
            ${CHRONEX_WINDOWS_RES}/installer.nsi
        DEPENDS ${CHRONEX_WINDOWS_RES}/installer.nsi ${shipped}/Chronex.exe
            ${shipped}/chronex-sync.exe ${PROJECT_SOURCE_DIR}/LICENSE ${picture}
        COMMENT "Making the Windows setup program ${name}-setup.exe"
        VERBATIM)

    # The package's version is the project's, all four numbers, as Apps shows it. Windows
    # Installer compares the first three alone, so the package replaces every installed
    # version below the next third number (UpgradeBelow), its own three numbers included.
    # wixl finds the files by paths relative to where it runs.
    math(EXPR next_patch "${PROJECT_VERSION_PATCH} + 1")
    set(upgrade_below ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${next_patch})
    cmake_path(RELATIVE_PATH icon BASE_DIRECTORY ${shipped} OUTPUT_VARIABLE msi_icon)
    add_custom_command(OUTPUT ${msi}
        COMMAND ${CHRONEX_WIXL} --arch ${arch} -o ${msi}
            -D Version=${PROJECT_VERSION} -D UpgradeBelow=${upgrade_below} -D Arch=${arch}
            "-D" "Publisher=${CHRONEX_PUBLISHER}"
            -D GuiProgram=Chronex.exe -D CliProgram=chronex-sync.exe
            -D Icon=${msi_icon}
            ${CHRONEX_WINDOWS_RES}/chronex.wxs
        DEPENDS ${CHRONEX_WINDOWS_RES}/chronex.wxs ${shipped}/Chronex.exe
            ${shipped}/chronex-sync.exe
        WORKING_DIRECTORY ${shipped}
        COMMENT "Making the Windows Installer package ${name}.msi"
        VERBATIM)

    add_custom_target(chronex_installer ALL DEPENDS ${setup} ${msi})
    set_target_properties(chronex_installer PROPERTIES
        CHRONEX_SETUP_PROGRAM ${setup} CHRONEX_MSI_PACKAGE ${msi} CHRONEX_SETUP_PICTURE ${picture}
        CHRONEX_SHIPPED_GUI ${shipped}/Chronex.exe CHRONEX_SHIPPED_CLI ${shipped}/chronex-sync.exe)
endfunction()

# Chronex.exe as it ships, and its installers. Included from windows.cmake once the targets
# Chronex and chronex-sync exist (and chronex_installer, from cmake/win32/installer.cmake),
# with CHRONEX_PE_FORMAT set to pe32 or pe32+.

add_test(NAME ProgramFile.ChronexIsAGuiProgramOnSystemDlls
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/pe/check-program $<TARGET_FILE:Chronex>
            ${CHRONEX_PE_FORMAT} gui)

# Manifest, version record, string table and icon, read back from the program file.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CHRONEX_MANIFEST_ARCHITECTURE amd64)
else()
    set(CHRONEX_MANIFEST_ARCHITECTURE x86)
endif()
cmake_path(SET CHRONEX_ICON_PIXELS NORMALIZE ${CMAKE_CURRENT_SOURCE_DIR}/../res/chronex.rgba)
add_test(NAME ProgramFile.ChronexResources
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/pe/check-resources $<TARGET_FILE:Chronex>
            ${PROJECT_VERSION} ${CHRONEX_MANIFEST_ARCHITECTURE} ${CHRONEX_ICON_PIXELS})

set(CHRONEX_SETUP_PROGRAM $<TARGET_PROPERTY:chronex_installer,CHRONEX_SETUP_PROGRAM>)
set(CHRONEX_MSI_PACKAGE $<TARGET_PROPERTY:chronex_installer,CHRONEX_MSI_PACKAGE>)
set(CHRONEX_SETUP_PICTURE $<TARGET_PROPERTY:chronex_installer,CHRONEX_SETUP_PICTURE>)
# The programs as the installers carry them, without their debug sections.
set(CHRONEX_SHIPPED_GUI $<TARGET_PROPERTY:chronex_installer,CHRONEX_SHIPPED_GUI>)
set(CHRONEX_SHIPPED_CLI $<TARGET_PROPERTY:chronex_installer,CHRONEX_SHIPPED_CLI>)
cmake_path(SET CHRONEX_WXS NORMALIZE ${CMAKE_CURRENT_SOURCE_DIR}/../res/win32/chronex.wxs)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CHRONEX_INSTALLER_ARCH x64)
else()
    set(CHRONEX_INSTALLER_ARCH x86)
endif()
# Both installers as files: processor, icon, picture and programs inside (the built ones
# without their debug sections), package tables, publisher and version. The only check of the
# x86 ones, which cannot run here.
add_test(NAME Installer.FilesHoldTheProgramsOfTheirProcessor
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/installer/check-installer-files
            ${CHRONEX_SETUP_PROGRAM} ${CHRONEX_MSI_PACKAGE} $<TARGET_FILE:Chronex>
            $<TARGET_FILE:chronex-sync> ${CHRONEX_SHIPPED_GUI} ${CHRONEX_SHIPPED_CLI}
            ${CHRONEX_INSTALLER_ARCH} ${CHRONEX_WXS}
            ${CMAKE_BINARY_DIR}/generated/windows/chronex.ico ${CHRONEX_SETUP_PICTURE})

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    # Silent install and uninstall under 64-bit Wine, also while Chronex runs, in the shared
    # prefix, which they leave as they found it. The first start may create the prefix (about
    # 40 s).
    # (objdump -h reads the installed programs' sections.)
    set(with_objdump ${CMAKE_COMMAND} -E env OBJDUMP=${CMAKE_OBJDUMP})
    add_test(NAME Installer.InstallsAndUninstallsUnderWine
        COMMAND ${with_objdump} ${CMAKE_CURRENT_SOURCE_DIR}/installer/install_uninstall.sh
                ${CHRONEX_SETUP_PROGRAM} ${CHRONEX_SHIPPED_GUI} ${CHRONEX_SHIPPED_CLI}
                ${CMAKE_BINARY_DIR}/generated/windows/chronex.ico)
    add_test(NAME Installer.MsiInstallsAndUninstallsUnderWine
        COMMAND ${with_objdump} ${CMAKE_CURRENT_SOURCE_DIR}/installer/msi_install_uninstall.sh
                ${CHRONEX_MSI_PACKAGE} ${CHRONEX_SHIPPED_GUI} ${CHRONEX_SHIPPED_CLI})
    # Either installer refuses to install beside the other's Chronex, silently and with a
    # message box, each on an X server of its own.
    add_executable(message_box installer/message_box.cpp installer/window_text.cpp)
    target_link_options(message_box PRIVATE -static -municode)
    add_test(NAME Installer.EitherInstallerRefusesTheOthersChronexUnderWine
        COMMAND ${with_objdump} ${CMAKE_CURRENT_SOURCE_DIR}/installer/either_installer.sh
                ${CHRONEX_SETUP_PROGRAM} ${CHRONEX_MSI_PACKAGE} ${CHRONEX_SHIPPED_GUI}
                ${CHRONEX_SHIPPED_CLI} $<TARGET_FILE:message_box>)
    # The setup program's pages, gone through as a user does, on an X server of its own.
    add_executable(setup_pages installer/setup_pages.cpp installer/shown_picture.cpp
        installer/window_text.cpp)
    target_link_options(setup_pages PRIVATE -static)
    add_test(NAME Installer.SetupPagesUnderWine
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/installer/setup_pages.sh
                ${CHRONEX_SETUP_PROGRAM} $<TARGET_FILE:setup_pages> ${PROJECT_VERSION}
                ${CHRONEX_SETUP_PICTURE})
    set_tests_properties(Installer.InstallsAndUninstallsUnderWine
        Installer.MsiInstallsAndUninstallsUnderWine Installer.SetupPagesUnderWine
        Installer.EitherInstallerRefusesTheOthersChronexUnderWine
        PROPERTIES TIMEOUT 600 LABELS "gui;wine")
else()
    # What only the 32-bit build would show: a callback cast to another calling convention.
    add_test(NAME Build.NoCastsToCallbackTypes
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/win32/check-callbacks ${PROJECT_SOURCE_DIR})
endif()

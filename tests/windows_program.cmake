# Chronex.exe as it ships, and its installer. Included from windows.cmake once the targets
# Chronex and chronex-sync exist (and chronex_installer, from cmake/windows_installer.cmake),
# with CHRONEX_PE_FORMAT set to pe32 or pe32+.

add_test(NAME ProgramFile.ChronexIsAGuiProgramOnSystemDlls
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/pe/check-program $<TARGET_FILE:Chronex>
            ${CHRONEX_PE_FORMAT} gui)

# Manifest, version record, string table and icon, read back from the program file.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CHRONEX_MANIFEST_ARCHITECTURE amd64)
else()
    set(CHRONEX_MANIFEST_ARCHITECTURE x86)
endif()
cmake_path(SET CHRONEX_ICON_PIXELS NORMALIZE ${CMAKE_CURRENT_LIST_DIR}/../res/chronex.rgba)
add_test(NAME ProgramFile.ChronexResources
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/pe/check-resources $<TARGET_FILE:Chronex>
            ${PROJECT_VERSION} ${CHRONEX_MANIFEST_ARCHITECTURE} ${CHRONEX_ICON_PIXELS})

set(CHRONEX_SETUP_PROGRAM $<TARGET_PROPERTY:chronex_installer,CHRONEX_SETUP_PROGRAM>)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    # Silent install and uninstall under 64-bit Wine, in the shared prefix, which it leaves as
    # it found it. Its first start may create the prefix (about 40 s).
    add_test(NAME Installer.InstallsAndUninstallsUnderWine
        COMMAND ${CMAKE_CURRENT_LIST_DIR}/installer/install_uninstall.sh
                ${CHRONEX_SETUP_PROGRAM} $<TARGET_FILE:Chronex> $<TARGET_FILE:chronex-sync>)
    set_tests_properties(Installer.InstallsAndUninstallsUnderWine PROPERTIES TIMEOUT 300
        LABELS wine)
else()
    # The installer that ships: a 32-bit NSIS setup program. Running it needs 32-bit Wine.
    add_test(NAME Installer.IsA32BitSetupProgram COMMAND file -b ${CHRONEX_SETUP_PROGRAM})
    set_tests_properties(Installer.IsA32BitSetupProgram PROPERTIES PASS_REGULAR_EXPRESSION
        "^PE32 executable \\(GUI\\) Intel 80386.*Nullsoft Installer")
endif()

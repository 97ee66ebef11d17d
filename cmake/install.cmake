# Installing the programs, the dialog's clock keeper with its polkit action, their desktop
# entry, AppStream metainfo and icon; the Debian package (package.cmake) is made from the same
# rules. No program carries a capability: the dialog asks for the right through pkexec, and
# chronex-sync sets the clock when run with it (as root).
include(GNUInstallDirs)

set(CHRONEX_DESKTOP_FILE ${CMAKE_BINARY_DIR}/generated/${CHRONEX_APP_ID}.desktop)
set(CHRONEX_METAINFO_FILE ${CMAKE_BINARY_DIR}/generated/${CHRONEX_APP_ID}.metainfo.xml)
# Software centres fetch the screenshot from where the project publishes it (docs/chronex-dialog.png).
set(CHRONEX_SCREENSHOT_URL "https://chronex.example.org/screenshots/chronex-dialog.png" CACHE STRING
    "Where the AppStream metainfo says the dialog's screenshot is published")
configure_file(${PROJECT_SOURCE_DIR}/res/${CHRONEX_APP_ID}.desktop.in ${CHRONEX_DESKTOP_FILE} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/res/${CHRONEX_APP_ID}.metainfo.xml.in ${CHRONEX_METAINFO_FILE}
    @ONLY)

# The files are component "chronex". Every user may run the programs.
install(TARGETS Chronex chronex-sync
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT chronex)
# The keeper, in the package's own libexec folder, where the dialog and the polkit action find it.
set(CHRONEX_KEEPER_DIR ${CMAKE_INSTALL_LIBEXECDIR}/chronex)
install(TARGETS chronex-clock-keeper
    RUNTIME DESTINATION ${CHRONEX_KEEPER_DIR} COMPONENT chronex)
# The action names the keeper's absolute path, so it is made for the prefix installed to.
install(CODE "
    set(CHRONEX_APP_ID ${CHRONEX_APP_ID})
    set(CHRONEX_KEEPER_PATH \${CMAKE_INSTALL_PREFIX}/${CHRONEX_KEEPER_DIR}/chronex-clock-keeper)
    configure_file(${PROJECT_SOURCE_DIR}/res/${CHRONEX_APP_ID}.policy.in
        ${CMAKE_BINARY_DIR}/generated/installed/${CHRONEX_APP_ID}.policy @ONLY)
    file(INSTALL ${CMAKE_BINARY_DIR}/generated/installed/${CHRONEX_APP_ID}.policy
        DESTINATION \${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/polkit-1/actions)
" COMPONENT chronex)
# The TLS module, loaded by the programs for NTS alone (its place is built into them).
install(TARGETS chronex_nts_module
    LIBRARY DESTINATION ${CHRONEX_NTS_MODULE_DIR} COMPONENT chronex)
# The compiler's and the C library's version notes (.comment) are of no use in an installed
# program; Debian removes them from its own.
find_program(CHRONEX_OBJCOPY NAMES ${CMAKE_OBJCOPY} objcopy REQUIRED)
install(CODE "
    foreach(file ${CMAKE_INSTALL_BINDIR}/Chronex ${CMAKE_INSTALL_BINDIR}/chronex-sync
            ${CHRONEX_KEEPER_DIR}/chronex-clock-keeper ${CHRONEX_NTS_MODULE_DIR}/chronex-nts.so)
        execute_process(COMMAND \"${CHRONEX_OBJCOPY}\" --remove-section=.comment
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
" COMPONENT chronex)
# chronex too, for those who type the name in lower case: a link, so that the program still
# runs as Chronex and its message boxes keep that caption. Its manual page is Chronex's.
file(CREATE_LINK Chronex ${CMAKE_BINARY_DIR}/generated/chronex SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/generated/chronex
    DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT chronex)
install(FILES ${CHRONEX_DESKTOP_FILE}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT chronex)
install(FILES ${CHRONEX_METAINFO_FILE}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT chronex)
# Rendered by scripts/render-icon and kept in the repo, so the build needs no renderer.
foreach(size IN ITEMS 16 22 24 32 48 64 128 256)
    set(icon_dir icons/hicolor/${size}x${size}/apps)
    install(FILES ${PROJECT_SOURCE_DIR}/res/${icon_dir}/${CHRONEX_APP_ID}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/${icon_dir} COMPONENT chronex)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/res/chronex.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    RENAME ${CHRONEX_APP_ID}.svg COMPONENT chronex)

find_program(CHRONEX_GZIP gzip REQUIRED)
include(${CMAKE_CURRENT_LIST_DIR}/man_pages.cmake)

# The licence and the changelog, where Debian keeps them: under the package's name. The
# changelog's newest entry is the version being built, checked here so that it cannot lag.
set(CHRONEX_PACKAGE_DOCS ${PROJECT_SOURCE_DIR}/res/package)
file(STRINGS ${CHRONEX_PACKAGE_DOCS}/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^chronex \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "res/package/changelog begins with '${changelog_head}': "
        "add an entry for version ${PROJECT_VERSION}")
endif()
# Compressed without a time stamp, so that every build makes the same bytes.
configure_file(${CHRONEX_PACKAGE_DOCS}/changelog ${CMAKE_BINARY_DIR}/generated/changelog COPYONLY)
set(CHRONEX_CHANGELOG ${CMAKE_BINARY_DIR}/generated/changelog.gz)
add_custom_command(OUTPUT ${CHRONEX_CHANGELOG}
    COMMAND ${CHRONEX_GZIP} -9 -n -f -k ${CMAKE_BINARY_DIR}/generated/changelog
    DEPENDS ${CMAKE_BINARY_DIR}/generated/changelog VERBATIM)
add_custom_target(changelog ALL DEPENDS ${CHRONEX_CHANGELOG})
install(FILES ${CHRONEX_PACKAGE_DOCS}/copyright ${CHRONEX_CHANGELOG}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/chronex COMPONENT chronex)

include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)

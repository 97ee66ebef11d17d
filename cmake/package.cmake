# The Debian package, made by `cpack -G DEB` from the install rules.
set(CHRONEX_PACKAGE_MAINTAINER "The Chronex developers <chronex@example.org>" CACHE STRING
    "Maintainer named in the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME chronex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "set the computer's clock from an internet time server")
# Plain paragraphs: CPack puts the summary first and indents them as a control file wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[
Chronex is a small dialog that synchronises the system clock with an SNTP
server: pick a NIST time server or type a host, and synchronise once or
every hour. chronex-sync does the same from the command line.

Only root and the administrators' group (@CHRONEX_ADMIN_GROUP@) may run the
programs, which have mode 0750, even to only query a server. They are given
the capability to set the clock when the package is configured.]=])
string(CONFIGURE "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}" CPACK_DEBIAN_PACKAGE_DESCRIPTION @ONLY)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CHRONEX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# A package for users: no debug information.
set(CPACK_STRIP_FILES ON)
# Library dependencies found by dpkg-shlibdeps; setcap for the postinst.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS libcap2-bin)

# lintian's overrides, for the package alone (component "debian", left out of a plain
# install): the one deliberate departure from Debian's rules, the programs' mode.
install(FILES ${PROJECT_SOURCE_DIR}/res/package/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${CPACK_PACKAGE_NAME}
    COMPONENT debian EXCLUDE_FROM_ALL)

# Only the files: a .deb keeps neither the group nor file capabilities, so the postinst gives
# the right on the machine that installs the package.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};chronex;/"
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};debian;/")
set(CHRONEX_PACKAGE_BINDIR ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/postinst.in ${CMAKE_BINARY_DIR}/package/postinst @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/package/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
configure_file(${CMAKE_CURRENT_LIST_DIR}/cpack_project.cmake.in
    ${CMAKE_BINARY_DIR}/package/cpack_project.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/package/cpack_project.cmake)

include(CPack)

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
server: pick a NIST time server or type a host name, IPv4 or IPv6 address,
and synchronise once or every hour; a two-line status says what happened.
With "Authenticate with NTS" the time is authenticated (Network Time
Security, RFC 8915) against the system's trusted certificates.
chronex-sync does the same from the command line.

Every user may run both and query a server. To set the clock the dialog
asks for an administrator's password through polkit, as the desktop's own
clock settings do; chronex-sync sets it when run as root. What reads the
network never runs as root: it runs as the system user _chronex.]=])
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CHRONEX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# A package for users: no debug information.
set(CPACK_STRIP_FILES ON)
# Library dependencies found by dpkg-shlibdeps; pkexec, through which the dialog asks for the
# right, adduser for the postinst's service user, libpsl5, which a far-off clock's check loads
# when it first needs it (dpkg-shlibdeps sees only what is linked), and ca-certificates, the
# trust store that authenticated time needs (without it /etc/ssl/certs is empty and every key
# exchange's certificate is untrusted).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser, pkexec, libpsl5, ca-certificates")

# lintian's overrides, for the package alone (component "debian", left out of a plain
# install).
install(FILES ${PROJECT_SOURCE_DIR}/res/package/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${CPACK_PACKAGE_NAME}
    COMPONENT debian EXCLUDE_FROM_ALL)

# Only the files; the postinst makes the service user on the machine that installs the package.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};chronex;/"
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};debian;/")
configure_file(${CMAKE_CURRENT_LIST_DIR}/postinst.in ${CMAKE_BINARY_DIR}/package/postinst @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/package/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
configure_file(${CMAKE_CURRENT_LIST_DIR}/cpack_project.cmake.in
    ${CMAKE_BINARY_DIR}/package/cpack_project.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/package/cpack_project.cmake)

include(CPack)

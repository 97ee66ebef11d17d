# OpenSSL 3 for the Windows build, as OpenSSL::SSL and OpenSSL::Crypto: built statically from
# Debian's source package (which scripts/setup --windows fetches into build/downloads) by
# scripts/build-openssl when a build tree is first configured, and kept in it
# (build/<preset>/openssl), so that later configures and builds reuse it. Nothing is downloaded
# here.
set(CHRONEX_OPENSSL_DIR ${CMAKE_BINARY_DIR}/openssl)
message(STATUS "OpenSSL for ${CHRONEX_MINGW_TARGET} in ${CHRONEX_OPENSSL_DIR} (built once per tree, minutes)")
execute_process(
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/build-openssl ${CHRONEX_MINGW_TARGET} ${CHRONEX_OPENSSL_DIR}
    RESULT_VARIABLE CHRONEX_OPENSSL_BUILT)
if(NOT CHRONEX_OPENSSL_BUILT EQUAL 0)
    message(FATAL_ERROR "OpenSSL for ${CHRONEX_MINGW_TARGET} could not be built (scripts/build-openssl, "
        "from the sources that scripts/setup --windows fetches)")
endif()

set(CHRONEX_OPENSSL_INSTALL ${CHRONEX_OPENSSL_DIR}/install)
add_library(OpenSSL::Crypto STATIC IMPORTED)
set_target_properties(OpenSSL::Crypto PROPERTIES
    IMPORTED_LOCATION ${CHRONEX_OPENSSL_INSTALL}/lib/libcrypto.a
    INTERFACE_INCLUDE_DIRECTORIES ${CHRONEX_OPENSSL_INSTALL}/include
    # Sockets, and CryptoAPI for the system's random source and its root store.
    INTERFACE_LINK_LIBRARIES "ws2_32;crypt32")
add_library(OpenSSL::SSL STATIC IMPORTED)
set_target_properties(OpenSSL::SSL PROPERTIES
    IMPORTED_LOCATION ${CHRONEX_OPENSSL_INSTALL}/lib/libssl.a
    INTERFACE_LINK_LIBRARIES OpenSSL::Crypto)

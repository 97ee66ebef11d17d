# The unit tests cross-built for Windows, with the same stand-ins as on Linux, run under Wine
# by tests/wine/run-in-wine: a network namespace of their own (loopback and the tests'
# addresses only), a wineserver of their own, and no right to set the clock.

# GoogleTest from Debian's sources, built with the cross-compiler.
set(GOOGLETEST_SOURCE /usr/src/googletest/googletest CACHE PATH "GoogleTest's sources")
add_subdirectory(${GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

add_library(chronex_test_support STATIC
    support/test_main.cpp
    support/scripted_server.cpp
    support/win32/udp_server_socket.cpp
    support/win32/wine.cpp
)
target_include_directories(chronex_test_support PUBLIC support)
target_link_libraries(chronex_test_support PUBLIC chronex_core gtest)

add_library(chronex_fake_system_calls OBJECT
    fakes/fake_clock.cpp
    fakes/fake_token.cpp
    fakes/fake_random.cpp
    ${PROJECT_SOURCE_DIR}/platform/system_time_range.cpp
)
target_include_directories(chronex_fake_system_calls PUBLIC fakes)
target_link_libraries(chronex_fake_system_calls PUBLIC chronex_core)

add_executable(unit_tests
    unit/timestamp_test.cpp
    unit/packet_test.cpp
    unit/client_test.cpp
    unit/synchronise_clock_test.cpp
    unit/status_text_test.cpp
    unit/chronex_sync_options_test.cpp
    ${PROJECT_SOURCE_DIR}/tools/options.cpp
    ${PROJECT_SOURCE_DIR}/tools/query_report.cpp
)
target_link_libraries(unit_tests PRIVATE
    chronex_test_support chronex_socket_startup chronex_fake_system_calls)
target_link_options(unit_tests PRIVATE -static)

set(CHRONEX_WINE_RUNNER ${CMAKE_CURRENT_SOURCE_DIR}/wine/run-in-wine)
set_property(TARGET unit_tests PROPERTY CROSSCOMPILING_EMULATOR ${CHRONEX_WINE_RUNNER})
# Listed when the tests run, not at build time: listing starts Wine.
gtest_discover_tests(unit_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    PROPERTIES RESOURCE_LOCK ntp_port)

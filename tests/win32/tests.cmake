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
target_include_directories(chronex_test_support PUBLIC support support/win32)
target_link_libraries(chronex_test_support PUBLIC chronex_core gtest)

add_executable(unit_tests ${CHRONEX_UNIT_TESTS} unit/aead_test.cpp)
target_link_libraries(unit_tests PRIVATE
    chronex_test_support chronex_socket_startup chronex_fake_system_calls chronex_tls)
target_link_options(unit_tests PRIVATE -static)

# Run under Debian's 64-bit Wine; its 32-bit half (wine32) needs the i386 architecture added to
# the machine, so the 32-bit build's tests are built but not run.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set_property(TARGET unit_tests
        PROPERTY CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_SOURCE_DIR}/wine/run-in-wine)
    # Listed when the tests run, not at build time: listing starts Wine.
    gtest_discover_tests(unit_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
        PROPERTIES RESOURCE_LOCK ntp_port LABELS wine)
endif()

# The judgement of certificates by Windows' chain engine, on the same table of cases as
# OpenSSL's on Linux, with the NTS tests' certificates made for each run.
add_executable(certificate_judge_tests
    unit/certificate_judge_test.cpp
    support/win32/test_certificates.cpp
)
target_link_libraries(certificate_judge_tests PRIVATE
    chronex_test_support chronex_fake_system_calls chronex_tls)
target_link_options(certificate_judge_tests PRIVATE -static)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set_property(TARGET certificate_judge_tests PROPERTY CROSSCOMPILING_EMULATOR
        ${CMAKE_CURRENT_SOURCE_DIR}/wine/with-test-certificates 127.0.3.1
        ${CMAKE_CURRENT_SOURCE_DIR}/wine/run-in-wine)
    gtest_discover_tests(certificate_judge_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
        PROPERTIES LABELS wine)
endif()

# The program as it ships: 32-bit in the release build, a console program, system DLLs only.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(CHRONEX_PE_FORMAT pe32)
else()
    set(CHRONEX_PE_FORMAT pe32+)
endif()
add_test(NAME ProgramFile.ChronexSyncIsAConsoleProgramOnSystemDlls
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/pe/check-program $<TARGET_FILE:chronex-sync>
            ${CHRONEX_PE_FORMAT} console)
# Chronex.exe's kind, resources and manifest, and the installer.
include(win32/program.cmake)

# A test program of the Windows side run under Wine, in a network namespace of its own (64-bit
# only: see above).
function(chronex_run_under_wine target)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set_property(TARGET ${target}
            PROPERTY CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_SOURCE_DIR}/wine/run-in-wine)
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
            PROPERTIES LABELS wine)
    endif()
endfunction()

# The Windows side of the seam on the real system calls, and the clock call's privilege
# sequence on scripted ones.
add_executable(system_calls_tests
    platform/win32/system_calls_test.cpp
    platform/win32/clock_privilege_test.cpp
    platform/win32/network_test.cpp
)
target_link_libraries(system_calls_tests PRIVATE
    chronex_test_support chronex_socket_startup chronex_system_calls)
target_link_options(system_calls_tests PRIVATE -static)
chronex_run_under_wine(system_calls_tests)

# A program started under a restricted token, and one exchange with it, against a probe program
# that answers with what its own token shows; the tests find it beside themselves.
add_executable(restricted_child_probe
    platform/win32/restricted_child_probe.cpp
    platform/win32/token_facts.cpp
)
target_link_libraries(restricted_child_probe PRIVATE chronex_platform advapi32)
target_link_options(restricted_child_probe PRIVATE -static -municode)
add_executable(restricted_child_tests
    platform/win32/restricted_child_test.cpp
    platform/win32/token_facts.cpp
)
target_link_libraries(restricted_child_tests PRIVATE
    chronex_test_support chronex_system_calls chronex_restricted_child)
target_link_options(restricted_child_tests PRIVATE -static)
add_dependencies(restricted_child_tests restricted_child_probe)
chronex_run_under_wine(restricted_child_tests)

# The dialog on the Windows dialog manager, in-process, under Wine on an X server of its own
# (tests/support/with-display), with chronyd serving NTP and NTS on one loopback address, and
# NTS on three more for operators of their own.
add_executable(dialog_tests
    win32/dialog/dialog_test_main.cpp
    win32/dialog/dialog_fixture.cpp
    win32/dialog/start_test.cpp
    win32/dialog/server_field_test.cpp
    win32/dialog/synchronise_test.cpp
    win32/dialog/busy_pointer_test.cpp
    win32/dialog/hourly_test.cpp
    win32/dialog/system_menu_test.cpp
    win32/dialog/minimised_window_test.cpp
    win32/dialog/dialog_run_test.cpp
    win32/dialog/nts_box_test.cpp
    win32/dialog/far_clock_test.cpp
    fakes/win32/fake_socket_startup.cpp
)
target_link_libraries(dialog_tests PRIVATE
    chronex_app chronex_tls chronex_test_support chronex_fake_system_calls)
target_link_options(dialog_tests PRIVATE -static)
# The program's icon and About string, which the dialogs load from their own program file.
chronex_add_windows_resources(dialog_tests)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set_property(TARGET dialog_tests PROPERTY CROSSCOMPILING_EMULATOR
        ${CMAKE_CURRENT_SOURCE_DIR}/wine/in-private-network
        ${CMAKE_CURRENT_SOURCE_DIR}/support/with-display
        ${CMAKE_CURRENT_SOURCE_DIR}/wine/with-chronyd --nts --operator 127.0.42.31
            --operator 127.0.42.32 --operator 127.0.42.33 127.0.2.41
        ${CMAKE_CURRENT_SOURCE_DIR}/wine/run-in-wine)
    gtest_discover_tests(dialog_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
        PROPERTIES RESOURCE_LOCK ntp_port LABELS "gui;wine")
endif()

# The exchanges of the programs that may set the clock, in chronex-sync.exe under a restricted
# token: a copy of the program beside the tests, where a program finds it.
add_executable(apart_child_tests
    platform/win32/apart_child_test.cpp
    platform/win32/token_facts.cpp
    ${PROJECT_SOURCE_DIR}/sync/dialog_exchange.cpp
)
target_link_libraries(apart_child_tests PRIVATE
    chronex_test_support chronex_socket_startup chronex_system_calls chronex_tls)
target_link_options(apart_child_tests PRIVATE -static)
add_custom_command(TARGET apart_child_tests POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:chronex-sync>
            $<TARGET_FILE_DIR:apart_child_tests>/chronex-sync.exe
    VERBATIM)
add_dependencies(apart_child_tests chronex-sync)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set_property(TARGET apart_child_tests PROPERTY CROSSCOMPILING_EMULATOR
        ${CMAKE_CURRENT_SOURCE_DIR}/wine/in-private-network
        ${CMAKE_CURRENT_SOURCE_DIR}/wine/with-chronyd 127.0.2.63
        ${CMAKE_CURRENT_SOURCE_DIR}/wine/run-in-wine)
    gtest_discover_tests(apart_child_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
        PROPERTIES RESOURCE_LOCK ntp_port LABELS wine)
endif()

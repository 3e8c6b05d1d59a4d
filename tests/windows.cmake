# The tests of the Windows build, run under Wine by scripts/test --windows.
# Every test source builds here except the ones listed below, each with the
# reason it cannot run on Windows; single tests that cannot run under Wine
# are filtered out, with their reasons, in scripts/test.
find_package(GTest REQUIRED CONFIG)

set(SV_NOT_ON_WINDOWS
    # POSIX permission bits, symbolic links, FIFOs and descriptors: the
    # Windows form of these rules is tested in platform_windows_test.cpp.
    unit/platform/files_test.cpp
    unit/cli/flag_value_file_test.cpp
    unit/sdk/configuration/core_config_test.cpp
    unit/sdk/configuration/core_config_concurrency_test.cpp
    unit/sdk/plugin/plugin_config_test.cpp
    unit/sdk/plugin/plugin_context_test.cpp
    unit/sdk/trace/trace_test.cpp
    # A pseudo-terminal and termios; the console mode is Windows' own.
    unit/platform/noecho_test.cpp
    unit/sdk/terminal/prompt_test.cpp
    # libcurl, TLS test servers, raw sockets and the forwarding proxy.
    unit/sdk/rest/client_test.cpp
    unit/sdk/rest/tls_test.cpp
    # The stand-in cloud is a Linux tool (OpenSSL).
    unit/tools/standin_command_test.cpp
    unit/tools/standin_test.cpp
    e2e/demo_test.cpp
    # Signals, a pseudo-terminal, POSIX file modes and descriptors.
    e2e/hidden_input_test.cpp
    e2e/host_files_test.cpp
    e2e/hostile_input_test.cpp
    e2e/no_color_test.cpp
    # strace fault injection, kills at system calls and POSIX file modes.
    e2e/crash_safe_files_test.cpp
    e2e/product_files_test.cpp
    # Traces the executable's system calls with strace.
    e2e/quiet_start_test.cpp)
list(TRANSFORM SV_NOT_ON_WINDOWS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

file(GLOB_RECURSE SV_UNIT_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/unit/*_test.cpp)
list(FILTER SV_UNIT_TESTS EXCLUDE REGEX "_posix_test\\.cpp$")
list(REMOVE_ITEM SV_UNIT_TESTS ${SV_NOT_ON_WINDOWS})
# The misbehaving server the request-path tests run against, on Winsock.
set(SV_FAULT_SERVER ${CMAKE_CURRENT_SOURCE_DIR}/support/fault_server.cpp
                    ${CMAKE_CURRENT_SOURCE_DIR}/support/socket_windows.cpp)
add_executable(sv_unit_tests ${SV_UNIT_TESTS} ${CMAKE_CURRENT_SOURCE_DIR}/support/test_support.cpp
                             ${CMAKE_CURRENT_SOURCE_DIR}/support/loopback_windows.cpp ${SV_FAULT_SERVER})
target_include_directories(sv_unit_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(sv_unit_tests PRIVATE sv_core PkgConfig::HTTPLIB GTest::gtest GTest::gmock GTest::gtest_main)

# Paths the tests hand to Windows programs: Wine sees this file system as Z:.
file(GLOB_RECURSE SV_E2E_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/e2e/*_test.cpp)
list(FILTER SV_E2E_TESTS EXCLUDE REGEX "_posix_test\\.cpp$")
list(REMOVE_ITEM SV_E2E_TESTS ${SV_NOT_ON_WINDOWS})
add_executable(sv_e2e_tests ${SV_E2E_TESTS} ${CMAKE_CURRENT_SOURCE_DIR}/support/test_support.cpp
                            ${CMAKE_CURRENT_SOURCE_DIR}/support/process_windows.cpp
                            ${CMAKE_CURRENT_SOURCE_DIR}/support/secret_scan.cpp
                            ${CMAKE_CURRENT_SOURCE_DIR}/support/loopback_windows.cpp ${SV_FAULT_SERVER})
target_include_directories(sv_e2e_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(sv_e2e_tests PRIVATE sv_core PkgConfig::HTTPLIB GTest::gtest GTest::gmock GTest::gtest_main)
# Only the files that use them get these paths: every other file compiles
# to the same bytes in any clone, and another clone finds it in the cache.
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/support/process_windows.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             SV_EXECUTABLE="Z:$<TARGET_FILE:scrutor-service>")
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/e2e/run_test.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             SV_E2E_TESTDATA="Z:${CMAKE_CURRENT_SOURCE_DIR}/e2e/testdata")
add_dependencies(sv_e2e_tests scrutor-service)

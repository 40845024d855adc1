# GoogleTest built from Debian's sources with the cross compiler, under the
# names that find_package(GTest) gives on Linux. Test lists are read when
# the tests run (under Wine), not when they are built.
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
add_library(GTest::gtest ALIAS gtest)
add_library(GTest::gtest_main ALIAS gtest_main)
add_library(GTest::gmock ALIAS gmock)
add_library(GTest::gmock_main ALIAS gmock_main)
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
# On Linux both header sets sit in /usr/include; suites that include gmock
# while linking gtest alone rely on that.
target_include_directories(gtest INTERFACE /usr/src/googletest/googlemock/include)

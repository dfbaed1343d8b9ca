# GoogleTest, compiled from the sources Debian ships for both builds (so that the sanitizers and
# the MinGW runtime cover it too), and qv_add_test for the test programs.
enable_testing()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Our warnings stay on for GoogleTest's sources, but they do not fail the build: g++ 12 at -O3
# warns falsely inside its string code, and the project cannot mend code it does not own.
foreach(gtest_target gtest gtest_main gmock gmock_main)
    target_compile_options(${gtest_target} PRIVATE -Wno-error)
endforeach()

# The test programs that exercise threads; the ThreadSanitizer build builds and runs just these.
add_custom_target(concurrency_tests)

# Each test program is one test: under Wine every program starts once, not once per case.
# LIBRARIES names the components the program exercises; CONCURRENCY marks a program whose threads
# ThreadSanitizer must see. The POSIX registry of the tests lives in the build directory.
function(qv_add_test name)
    cmake_parse_arguments(TEST "CONCURRENCY" "" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${TEST_SOURCES})
    target_link_libraries(${name} PRIVATE ${TEST_LIBRARIES} qv_testsupport gmock gtest_main)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 600
                         ENVIRONMENT "QV_REGISTRY_ROOT=${CMAKE_BINARY_DIR}/registry")
    if(TEST_CONCURRENCY)
        set_tests_properties(${name} PROPERTIES LABELS concurrency)
        add_dependencies(concurrency_tests ${name})
    endif()
endfunction()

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

# A test that runs a program as a person would, natively and, in the Windows build, under Wine,
# and checks its exit code, its output (a golden file, patterns, JSON values, JSON keys absent,
# the style of every JSON key) and its error output (one line matching a pattern, patterns it
# holds among notes, or nothing):
#   qv_add_program_test(name PROGRAM target-or-file WORKDIR dir EXIT n [ARGS ...] [NO_EMULATOR]
#                       [STDOUT_FILE golden] [STDOUT regex ...] [STDERR regex] [NOTES regex ...]
#                       [JSON path/to/key=value ...] [JSON_ABSENT path/to/key ...] [JSON_STYLE]
#                       [ENVIRONMENT VAR=value ...] [SETUP fixture] [REQUIRES fixture ...])
# A PROGRAM that is not a target is a file run as it is; NO_EMULATOR runs it without Wine (a
# script that starts Windows programs itself). The golden file is relative to the calling
# directory.
function(qv_add_program_test name)
    cmake_parse_arguments(T "NO_EMULATOR;JSON_STYLE"
                          "PROGRAM;WORKDIR;EXIT;STDOUT_FILE;STDERR;SETUP"
                          "ARGS;STDOUT;NOTES;JSON;JSON_ABSENT;REQUIRES;ENVIRONMENT" ${ARGN})
    if(TARGET ${T_PROGRAM})
        set(program $<TARGET_FILE:${T_PROGRAM}>)
    else()
        set(program ${T_PROGRAM})
    endif()
    set(emulator "")
    if(NOT T_NO_EMULATOR)
        string(REPLACE ";" "|" emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
    endif()
    string(REPLACE ";" "|" arguments "${T_ARGS}")
    set(definitions -DPROGRAM=${program} "-DEMULATOR=${emulator}" "-DARGS=${arguments}"
                    -DWORKDIR=${T_WORKDIR} -DEXPECT_EXIT=${T_EXIT})
    if(T_STDOUT_FILE)
        list(APPEND definitions -DEXPECT_STDOUT_FILE=${CMAKE_CURRENT_SOURCE_DIR}/${T_STDOUT_FILE})
    endif()
    if(T_STDOUT)
        string(REPLACE ";" "|" patterns "${T_STDOUT}")
        list(APPEND definitions "-DEXPECT_STDOUT=${patterns}")
    endif()
    if(T_STDERR)
        list(APPEND definitions "-DEXPECT_STDERR=${T_STDERR}")
    endif()
    if(T_NOTES)
        string(REPLACE ";" "|" patterns "${T_NOTES}")
        list(APPEND definitions "-DEXPECT_NOTES=${patterns}")
    endif()
    if(T_JSON)
        string(REPLACE ";" "|" expectations "${T_JSON}")
        list(APPEND definitions "-DEXPECT_JSON=${expectations}")
    endif()
    if(T_JSON_ABSENT)
        string(REPLACE ";" "|" absentees "${T_JSON_ABSENT}")
        list(APPEND definitions "-DEXPECT_JSON_ABSENT=${absentees}")
    endif()
    if(T_JSON_STYLE)
        list(APPEND definitions -DEXPECT_JSON_STYLE=ON)
    endif()
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} ${definitions}
                                  -P ${PROJECT_SOURCE_DIR}/cmake/RunProgramTest.cmake)
    set_tests_properties(${name} PROPERTIES TIMEOUT 120)
    if(T_ENVIRONMENT)
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
    endif()
    if(T_SETUP)
        set_tests_properties(${name} PROPERTIES FIXTURES_SETUP ${T_SETUP})
    endif()
    if(T_REQUIRES)
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${T_REQUIRES}")
    endif()
endfunction()

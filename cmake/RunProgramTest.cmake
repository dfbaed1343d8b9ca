# Runs one program of a tool's tests (qv_add_program_test) and checks what it did. Called by ctest
# as
#   cmake -DPROGRAM=... [-DEMULATOR=a|b|c] -DARGS=a|b|c -DWORKDIR=... -DEXPECT_EXIT=n
#         [-DEXPECT_STDOUT_FILE=golden] [-DEXPECT_STDOUT=regex|regex] [-DEXPECT_STDERR=regex]
#         [-DEXPECT_JSON=path/to/key=value|...] -P RunProgramTest.cmake
# Lists are separated by "|". The program gets 60 seconds; one that runs longer fails the test.
# A program run under Wine writes CR LF line ends; they are read as LF. Patterns cannot hold a
# semicolon (CMake would split them there): "." stands for it.
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" emulator "${EMULATOR}")
string(REPLACE "|" ";" arguments "${ARGS}")
execute_process(
    COMMAND ${emulator} ${PROGRAM} ${arguments}
    WORKING_DIRECTORY ${WORKDIR}
    RESULT_VARIABLE exit_code
    OUTPUT_VARIABLE stdout
    ERROR_VARIABLE stderr
    TIMEOUT 60)
string(REPLACE "\r\n" "\n" stdout "${stdout}")
string(REPLACE "\r\n" "\n" stderr "${stderr}")
# A carriage return that is left (a line redrawn in a terminal) reads as <CR>.
string(REPLACE "\r" "<CR>" stdout "${stdout}")

set(failures "")
# The simulated driver libraries write every call that breaks the driver contract to standard
# error; whatever else the test expects there, such a call fails it.
string(REGEX MATCHALL "qvkylsim: driver contract broken: [^\n]*" breaches "${stderr}")
foreach(breach IN LISTS breaches)
    string(APPEND failures "${breach}\n")
endforeach()
if(NOT exit_code STREQUAL EXPECT_EXIT)
    string(APPEND failures "exit code ${exit_code}, expected ${EXPECT_EXIT}\n")
endif()
if(DEFINED EXPECT_STDOUT_FILE)
    file(READ ${EXPECT_STDOUT_FILE} golden)
    if(NOT stdout STREQUAL golden)
        string(APPEND failures "the output differs from ${EXPECT_STDOUT_FILE}\n")
    endif()
endif()
if(DEFINED EXPECT_STDOUT)
    string(REPLACE "|" ";" patterns "${EXPECT_STDOUT}")
    foreach(pattern IN LISTS patterns)
        if(NOT stdout MATCHES "${pattern}")
            string(APPEND failures "the output lacks '${pattern}'\n")
        endif()
    endforeach()
endif()
if(DEFINED EXPECT_STDERR)
    # An error is one line that says what is wrong and where.
    if(NOT stderr MATCHES "^[^\n]+\n$")
        string(APPEND failures "the error output is not one line\n")
    endif()
    if(NOT stderr MATCHES "${EXPECT_STDERR}")
        string(APPEND failures "the error output lacks '${EXPECT_STDERR}'\n")
    endif()
elseif(NOT stderr STREQUAL "")
    string(APPEND failures "unexpected error output\n")
endif()
if(DEFINED EXPECT_JSON)
    string(REPLACE "|" ";" expectations "${EXPECT_JSON}")
    foreach(expectation IN LISTS expectations)
        string(REGEX MATCH "^([^=]+)=(.*)$" matched "${expectation}")
        string(REPLACE "/" ";" path "${CMAKE_MATCH_1}")
        set(expected "${CMAKE_MATCH_2}")
        string(JSON actual ERROR_VARIABLE json_error GET "${stdout}" ${path})
        if(json_error)
            string(APPEND failures "JSON ${CMAKE_MATCH_1}: ${json_error}\n")
        elseif(NOT actual STREQUAL expected)
            string(APPEND failures "JSON ${CMAKE_MATCH_1} is '${actual}', expected '${expected}'\n")
        endif()
    endforeach()
endif()

if(NOT failures STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} ${arguments}:\n${failures}--- output:\n${stdout}--- errors:\n${stderr}")
endif()

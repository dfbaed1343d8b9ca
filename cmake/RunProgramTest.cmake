# Runs one program of a tool's tests (qv_add_program_test) and checks what it did. Called by ctest
# as
#   cmake -DPROGRAM=... [-DEMULATOR=a|b|c] -DARGS=a|b|c -DWORKDIR=... -DEXPECT_EXIT=n
#         [-DEXPECT_STDOUT_FILE=golden] [-DEXPECT_STDOUT=regex|regex] [-DEXPECT_STDERR=regex]
#         [-DEXPECT_NOTES=regex|regex] [-DEXPECT_JSON=path/to/key=value|...]
#         [-DEXPECT_JSON_ABSENT=path/to/key|...] [-DEXPECT_JSON_STYLE=ON] -P RunProgramTest.cmake
# Lists are separated by "|". The program gets 60 seconds; one that runs longer fails the test.
# EXPECT_STDERR is the one line of an error; EXPECT_NOTES are patterns the error output must
# hold, whatever else it holds (the notes a program writes beside its results). EXPECT_JSON_STYLE
# checks every key of the output's JSON: camelCase, and no two keys of one object that differ only
# in case.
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
# error; whatever else the test expects there, such a call fails it (also where a script of the
# test shows a program's error output on its own standard output).
string(REGEX MATCHALL "qvkylsim: driver contract broken: [^\n]*" breaches "${stderr}${stdout}")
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
# Every pattern of the "|"-separated list must match somewhere in text.
function(expect_patterns text patterns what)
    string(REPLACE "|" ";" patterns "${patterns}")
    foreach(pattern IN LISTS patterns)
        if(NOT text MATCHES "${pattern}")
            string(APPEND failures "${what} lacks '${pattern}'\n")
        endif()
    endforeach()
    set(failures "${failures}" PARENT_SCOPE)
endfunction()
if(DEFINED EXPECT_STDOUT)
    expect_patterns("${stdout}" "${EXPECT_STDOUT}" "the output")
endif()
if(DEFINED EXPECT_NOTES)
    expect_patterns("${stderr}" "${EXPECT_NOTES}" "the error output")
elseif(DEFINED EXPECT_STDERR)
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

if(DEFINED EXPECT_JSON_ABSENT)
    string(REPLACE "|" ";" absentees "${EXPECT_JSON_ABSENT}")
    foreach(absent IN LISTS absentees)
        string(REPLACE "/" ";" path "${absent}")
        string(JSON value ERROR_VARIABLE json_error GET "${stdout}" ${path})
        if(NOT json_error)
            string(APPEND failures "JSON ${absent} is there ('${value}'), expected none\n")
        endif()
    endforeach()
endif()

# Every key under the JSON value at path: camelCase, none equal to another of its object but for
# case.
function(check_json_keys json path)
    string(JSON type TYPE "${json}" ${path})
    if(type STREQUAL "OBJECT" OR type STREQUAL "ARRAY")
        string(JSON length LENGTH "${json}" ${path})
    endif()
    if(type STREQUAL "OBJECT" AND length GREATER 0)
        set(seen "")
        math(EXPR last "${length} - 1")
        foreach(index RANGE ${last})
            string(JSON key MEMBER "${json}" ${path} ${index})
            if(NOT key MATCHES "^[a-z][a-zA-Z0-9]*$")
                string(APPEND failures "JSON key '${key}' under '${path}' is not camelCase\n")
            endif()
            string(TOLOWER "${key}" lower)
            if(lower IN_LIST seen)
                string(APPEND failures "JSON keys under '${path}' differ only in case: ${key}\n")
            endif()
            list(APPEND seen "${lower}")
            check_json_keys("${json}" "${path};${key}")
        endforeach()
    elseif(type STREQUAL "ARRAY" AND length GREATER 0)
        math(EXPR last "${length} - 1")
        foreach(index RANGE ${last})
            check_json_keys("${json}" "${path};${index}")
        endforeach()
    endif()
    set(failures "${failures}" PARENT_SCOPE)
endfunction()
if(EXPECT_JSON_STYLE)
    string(JSON type ERROR_VARIABLE json_error TYPE "${stdout}")
    if(json_error)
        string(APPEND failures "the output is not JSON: ${json_error}\n")
    else()
        check_json_keys("${stdout}" "")
    endif()
endif()

if(NOT failures STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} ${arguments}:\n${failures}--- output:\n${stdout}--- errors:\n${stderr}")
endif()

# A round trip of a capture: kylcfg's commands against a live simulated system, kylcfg capture of
# that system with the recorders in front of the simulated libraries, then the same commands
# against the replay of the capture and against the topology kylsim import-capture writes of it.
# Each must give the same output, the same error lines and the same exit code. Called by ctest as
#   cmake -DKYLCFG=... -DKYLSIM=... [-DEMULATOR=a|b] -DDRIVERS=dir -DWORKDIR=dir -DNAME=name
#         [-DTOPOLOGY=file] -DCOMMANDS=cmd1|cmd2 -P round_trip.cmake
# DRIVERS is relative to WORKDIR (a Windows program under Wine takes it as it stands).
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" emulator "${EMULATOR}")
string(REPLACE "|" ";" commands "${COMMANDS}")

# Runs kylcfg with the simulated system holding system; out_* receive what it did.
function(run_kylcfg system arguments out_result out_stdout out_stderr)
    separate_arguments(arguments UNIX_COMMAND "${arguments}")
    if(system STREQUAL "")
        set(environment ${CMAKE_COMMAND} -E env --unset=QVKYL_SIM_TOPOLOGY)
    else()
        set(environment ${CMAKE_COMMAND} -E env QVKYL_SIM_TOPOLOGY=${system})
    endif()
    execute_process(COMMAND ${environment} ${emulator} ${KYLCFG} ${arguments}
                    WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE result OUTPUT_VARIABLE stdout
                    ERROR_VARIABLE stderr TIMEOUT 60)
    string(REPLACE "\r\n" "\n" stdout "${stdout}")
    string(REPLACE "\r\n" "\n" stderr "${stderr}")
    set(${out_result} "${result}" PARENT_SCOPE)
    set(${out_stdout} "${stdout}" PARENT_SCOPE)
    set(${out_stderr} "${stderr}" PARENT_SCOPE)
endfunction()

set(failures "")
set(index 0)
foreach(command IN LISTS commands)
    run_kylcfg("${TOPOLOGY}" "${command}" result stdout stderr)
    set(live_result_${index} "${result}")
    set(live_stdout_${index} "${stdout}")
    set(live_stderr_${index} "${stderr}")
    math(EXPR index "${index} + 1")
endforeach()

file(REMOVE ${WORKDIR}/${NAME}.kylcap ${WORKDIR}/${NAME}_imported.json)
run_kylcfg("${TOPOLOGY}" "capture -o ${NAME}.kylcap --drivers ${DRIVERS}" result stdout stderr)
if(NOT result EQUAL 0 OR NOT stdout MATCHES "captured [0-9]+ driver calls into ${NAME}.kylcap")
    message(FATAL_ERROR "kylcfg capture answered ${result}:\n${stdout}${stderr}")
endif()
execute_process(COMMAND ${emulator} ${KYLSIM} import-capture ${NAME}.kylcap -o ${NAME}_imported.json
                WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE result OUTPUT_VARIABLE stdout
                ERROR_VARIABLE stderr TIMEOUT 60)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "kylsim import-capture answered ${result}:\n${stdout}${stderr}")
endif()

foreach(replay ${NAME}.kylcap ${NAME}_imported.json)
    set(index 0)
    foreach(command IN LISTS commands)
        run_kylcfg("${replay}" "${command}" result stdout stderr)
        if(NOT result STREQUAL live_result_${index})
            string(APPEND failures "${replay}: kylcfg ${command}: exit ${result}, live ${live_result_${index}}\n")
        endif()
        if(NOT stdout STREQUAL live_stdout_${index})
            string(APPEND failures "${replay}: kylcfg ${command}: the output differs:\n--- live:\n${live_stdout_${index}}--- replay:\n${stdout}")
        endif()
        if(NOT stderr STREQUAL live_stderr_${index})
            string(APPEND failures "${replay}: kylcfg ${command}: the errors differ:\n--- live:\n${live_stderr_${index}}--- replay:\n${stderr}")
        endif()
        math(EXPR index "${index} + 1")
    endforeach()
endforeach()

if(NOT failures STREQUAL "")
    message(FATAL_ERROR "${failures}")
endif()

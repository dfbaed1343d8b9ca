# Installs a build and builds and runs examples/minimal_host against it, from outside the tree:
#   cmake -DBUILD_DIR=... -DEXAMPLE=... -DWORK_DIR=... -DGENERATOR=... -DCXX=...
#         -DLIBDIR=lib [-DSANITIZERS=address,undefined] -P TestInstalledPackage.cmake
# Each step gets at most 240 seconds; a step that fails or runs out fails the test with its
# output.
cmake_minimum_required(VERSION 3.25)

set(prefix ${WORK_DIR}/prefix)
set(example_build ${WORK_DIR}/minimal_host)
file(REMOVE_RECURSE ${WORK_DIR})

function(step what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output
                    ERROR_VARIABLE output TIMEOUT 240)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${what} failed (${result}):\n${output}")
    endif()
    set(step_output "${output}" PARENT_SCOPE)
endfunction()

step("installing" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
set(flags "")
if(SANITIZERS)
    set(flags "-fsanitize=${SANITIZERS} -fno-sanitize-recover=all")
endif()
step("configuring the example" ${CMAKE_COMMAND} -S ${EXAMPLE} -B ${example_build} -G ${GENERATOR}
     -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_CXX_FLAGS=${flags}")
step("building the example" ${CMAKE_COMMAND} --build ${example_build})
# The expert looks for the driver libraries beside the host program first, as Windows does, and
# then where dlopen looks: its own run path (beside it), which a sanitizer's interception of
# dlopen hides, and LD_LIBRARY_PATH, which serves every build.
set(run ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/${LIBDIR})
function(expect what)
    foreach(expected IN LISTS ARGN)
        if(NOT step_output MATCHES "${expected}")
            message(FATAL_ERROR "${what}: the output lacks '${expected}':\n${step_output}")
        endif()
    endforeach()
endfunction()
step("running the example" ${run} ${example_build}/minimal_host)
expect("the example" "^expert QV-KYL 26.3\n" "\nKX16-0: firmware 26.3.0f238\n"
       "\nSystemController-0\n")
step("running the installed kylcfg" ${run} ${prefix}/bin/kylcfg list --tree)
expect("kylcfg" "\n  KX16-0 +03:0b.2 +QV PCIe-KX16 +26.3.0f238\n")
# The tools' manual pages and bash completion, where man and bash look for them.
foreach(tool kylcfg kylpkg)
    foreach(file share/man/man1/${tool}.1 share/bash-completion/completions/${tool})
        if(NOT EXISTS ${prefix}/${file})
            message(FATAL_ERROR "the installed package lacks ${file}")
        endif()
    endforeach()
endforeach()

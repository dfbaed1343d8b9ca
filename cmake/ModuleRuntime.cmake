# Windows: every DLL this project builds links the platform layer's module runtime
# (expert/qvplat/quarks/win32/module_runtime.cpp, where the reasons are told) as object files,
# so that its definitions come before the toolchain's thread library and that library is never
# linked into a DLL; a DLL then gives back everything its C++ runtime took when it is unloaded.
# Programs are never unloaded and keep the toolchain's library. The DLLs are found once every
# directory has been read, so that a DLL added anywhere later is covered too.
if(NOT WIN32)
    return()
endif()

function(qv_module_runtime_libraries directory out)
    set(found "")
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
            list(APPEND found ${target})
        endif()
    endforeach()
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        qv_module_runtime_libraries(${subdirectory} below)
        list(APPEND found ${below})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

function(qv_link_module_runtime)
    qv_module_runtime_libraries(${CMAKE_SOURCE_DIR} libraries)
    foreach(library IN LISTS libraries)
        target_sources(${library} PRIVATE $<TARGET_OBJECTS:qv_module_runtime>)
    endforeach()
endfunction()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qv_link_module_runtime)

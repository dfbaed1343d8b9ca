# Warnings, sanitizers and platform settings for every target of the project.
option(QV_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" ON)
set(QV_SANITIZERS "" CACHE STRING "Sanitizers to build with, e.g. address;undefined or thread")
option(QV_BUILD_BENCHMARKS "Build the benchmarks in bench/" OFF)
option(QV_BUILD_FUZZERS "Build the libFuzzer targets in fuzz/ (clang only)" OFF)

find_package(Threads REQUIRED)

add_compile_options(-Wall -Wextra)
if(QV_WARNINGS_AS_ERRORS)
    add_compile_options(-Werror)
endif()

# Source paths recorded by __FILE__ (status sites) are relative to the repository.
add_compile_options(-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)

if(QV_SANITIZERS)
    list(JOIN QV_SANITIZERS "," qv_sanitizer_list)
    add_compile_options(-fsanitize=${qv_sanitizer_list} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${qv_sanitizer_list})
    if("undefined" IN_LIST QV_SANITIZERS)
        # Without this UBSan only prints and the test still passes.
        add_compile_options(-fno-sanitize-recover=all)
    endif()
    # A thread-local variable of a library loaded at run time is reached through __tls_get_addr
    # by default, in a block of dynamic TLS that the sanitizers' runtimes here misread: the
    # ThreadSanitizer runtime of g++ 12 takes a new such block whose address lies 16 bytes past a
    # page boundary for one with a header in front and reads its size from the bytes before it,
    # so that now and then the program ends trying to map shadow for a size of many terabytes
    # ("ThreadSanitizer failed to allocate ..."); clang 14's LeakSanitizer, walking the dynamic
    # TLS of the threads alive at a leak check, follows a pointer that is no pointer and ends
    # ("Tracer caught signal 11"). Initial-exec places these variables in the static TLS block,
    # whose reserve for libraries loaded later holds their few bytes, and never calls
    # __tls_get_addr.
    add_compile_options(-ftls-model=initial-exec)
endif()

if(WIN32)
    add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00)
endif()

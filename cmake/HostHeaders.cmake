# Header-only libraries installed for the build machine (Boost, nlohmann-json, CLI11). The MinGW
# compiler must not see the build machine's /usr/include as a whole (glibc's headers would shadow
# MinGW's), so a cross build reaches each library through a directory of symbolic links.
if(CMAKE_CROSSCOMPILING)
    set(qv_host_headers ${CMAKE_BINARY_DIR}/host-headers)
    file(MAKE_DIRECTORY ${qv_host_headers})
    foreach(library boost nlohmann CLI)
        if(EXISTS /usr/include/${library} AND NOT EXISTS ${qv_host_headers}/${library})
            file(CREATE_LINK /usr/include/${library} ${qv_host_headers}/${library} SYMBOLIC)
        endif()
    endforeach()
    include_directories(SYSTEM ${qv_host_headers})
endif()

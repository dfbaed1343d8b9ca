# The package for host developers. 'cmake --install' installs the public headers, the expert
# library, kylcfg and kylpkg with their manual pages and bash completion, the simulated driver
# libraries with the built-in topology, and the CMake package qvkylcfe, so that a host's build
# says
#     find_package(qvkylcfe CONFIG REQUIRED)
#     target_link_libraries(my_host PRIVATE qvkylcfe::host)      # headers, for loading by path
#     target_link_libraries(my_host PRIVATE qvkylcfe::qvkylcfe)  # or: link the export itself
# Layout: bin/ programs (and DLLs), lib/ libraries (POSIX), include/qvkylcfe/, share/qvkylcfe/,
# share/man/man1/, share/bash-completion/completions/, lib/cmake/qvkylcfe/.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The host contract: the headers under include/qvkylcfe, nothing else.
add_library(qvkylcfe_host INTERFACE)
target_include_directories(qvkylcfe_host INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
                                                   $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
set_target_properties(qvkylcfe_host PROPERTIES EXPORT_NAME host)
# A host that links the expert compiles against the contract.
target_link_libraries(qvkylcfe INTERFACE qvkylcfe_host)

install(TARGETS qvkylcfe qvkylcfe_host EXPORT qvkylcfeTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/qvkylcfe DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS kylcfg kylpkg RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The simulated KYL system, beside the expert, which loads the driver libraries by name.
install(TARGETS qvkylsim qvkylmgr qvpcibrd qvcpcie qvqpxi
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}/qvkylsim)
install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/qvkylsim_default_topology.json
        DESTINATION ${CMAKE_INSTALL_DATADIR}/qvkylcfe)
# The tools' manual pages and bash completion (native builds write them).
get_property(qv_tool_man_pages GLOBAL PROPERTY QV_TOOL_MAN_PAGES)
get_property(qv_tool_completions GLOBAL PROPERTY QV_TOOL_COMPLETIONS)
if(qv_tool_man_pages)
    install(FILES ${qv_tool_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${qv_tool_completions}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endif()

set(qv_package_directory ${CMAKE_INSTALL_LIBDIR}/cmake/qvkylcfe)
install(EXPORT qvkylcfeTargets NAMESPACE qvkylcfe:: DESTINATION ${qv_package_directory})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/qvkylcfeConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/package/qvkylcfeConfig.cmake
                              INSTALL_DESTINATION ${qv_package_directory}
                              PATH_VARS CMAKE_INSTALL_BINDIR CMAKE_INSTALL_DATADIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/qvkylcfeConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/qvkylcfeConfig.cmake
              ${CMAKE_BINARY_DIR}/package/qvkylcfeConfigVersion.cmake
        DESTINATION ${qv_package_directory})

# The package as a host developer meets it: this build installed into a directory of its own,
# and examples/minimal_host configured, built from outside the tree against it and run. The
# example is compiled with this build's sanitizers, since it links the library built with them.
if(NOT CMAKE_CROSSCOMPILING)
    string(REPLACE ";" "," qv_package_sanitizers "${QV_SANITIZERS}")
    add_test(NAME package_minimal_host
             COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                     -DEXAMPLE=${PROJECT_SOURCE_DIR}/examples/minimal_host
                     -DWORK_DIR=${CMAKE_BINARY_DIR}/package-test
                     -DGENERATOR=${CMAKE_GENERATOR} -DCXX=${CMAKE_CXX_COMPILER}
                     -DLIBDIR=${CMAKE_INSTALL_LIBDIR} -DSANITIZERS=${qv_package_sanitizers}
                     -P ${PROJECT_SOURCE_DIR}/cmake/TestInstalledPackage.cmake)
    set_tests_properties(package_minimal_host PROPERTIES TIMEOUT 300)
endif()

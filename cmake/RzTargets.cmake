# Helpers shared by every folder's CMake file.

# rz_library(NAME SOURCES... [LIBS ...]): one static library per folder.
function(rz_library name)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${A_SOURCES})
    target_link_libraries(${name} PUBLIC ${A_LIBS})
endfunction()

# rz_test(NAME SOURCES... [LIBS ...] [LOCKS ...] [PROPERTIES ...]):
# a GoogleTest program run under Wine, one ctest test per test case.
# LOCKS names shared machine state the tests touch (the registry key, the data
# folder, the service manager...): tests holding the same lock never run at once.
function(rz_test name)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS;LOCKS;PROPERTIES" ${ARGN})
    add_executable(${name} ${A_SOURCES} ${RZ_MANIFEST_RC})
    target_link_libraries(${name} PRIVATE rz_testmain ${A_LIBS})
    # scripts/wine-run.sh runs the program through it.
    add_dependencies(${name} exitcoderunner)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 120 ${A_PROPERTIES})
    if(A_LOCKS)
        # Set after discovery from the list of discovered tests: a list value does not
        # survive the PROPERTIES of gtest_discover_tests, so several locks would become one.
        set(locks_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_locks.cmake)
        file(WRITE ${locks_file}
             "if(DEFINED ${name}_TESTS)\n"
             "    set_tests_properties(\${${name}_TESTS} PROPERTIES RESOURCE_LOCK \"${A_LOCKS}\")\n"
             "endif()\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${locks_file})
    endif()
endfunction()

# rz_test_dll(NAME OUTPUT_NAME SOURCES... [LIBS ...]): a small DLL that tests build
# as a stand-in for one of the product's neighbours.
function(rz_test_dll name output)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS;DEF" ${ARGN})
    add_library(${name} SHARED ${A_SOURCES})
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${output} PREFIX "")
    target_link_libraries(${name} PRIVATE ${A_LIBS})
endfunction()

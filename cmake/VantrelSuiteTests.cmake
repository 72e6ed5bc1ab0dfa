# Read by ctest before it runs (a test include file, see vantrel_add_test_suite): lists a test
# program's GoogleTest suites and adds one ctest test per suite. A test program costs a fifth of a
# second of CPU to start (Qt, the plugins, the relocations of a large binary), while most of our
# tests take a few milliseconds; one process per test spent most of the test run starting
# processes.
#
# The suites named in `slow_suites` hold a few long tests each: they get one ctest test per test,
# started first, so that they run beside each other and beside the rest instead of ending the run
# alone.
function(vantrel_add_suite_tests program prefix environment slow_suites)
    if(NOT EXISTS "${program}")
        message(FATAL_ERROR "The test program ${program} is not built")
    endif()
    execute_process(COMMAND "${program}" --gtest_list_tests
        OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 300)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${program} --gtest_list_tests failed (${result}):\n${errors}")
    endif()
    # Suite lines start at the line's beginning and end in "." (a typed suite adds a comment);
    # test lines are indented by two blanks (a parameterised test adds a comment). Names hold none
    # of the characters a CMake list treats specially; the comments may, so they go first.
    string(REGEX REPLACE "[ ]+#[^\n]*" "" listing "${listing}")
    string(REGEX REPLACE "[][;\\\\]" "_" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(suite "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^([A-Za-z0-9_/]+)\\.$")
            set(suite "${CMAKE_MATCH_1}")
            list(FIND slow_suites "${suite}" slow)
            if(slow EQUAL -1)
                add_test("${prefix}${suite}" "${program}" "--gtest_filter=${suite}.*")
                set_tests_properties("${prefix}${suite}" PROPERTIES ENVIRONMENT "${environment}")
            endif()
        elseif(line MATCHES "^  ([A-Za-z0-9_/]+)$" AND NOT slow EQUAL -1)
            set(test "${suite}.${CMAKE_MATCH_1}")
            add_test("${prefix}${test}" "${program}" "--gtest_filter=${test}")
            # A whole race played live takes minutes on a loaded machine: these keep a timeout
            # of their own past the run's default one for a hung test.
            set_tests_properties("${prefix}${test}" PROPERTIES ENVIRONMENT "${environment}"
                COST 1000 TIMEOUT 1800)
        endif()
    endforeach()
endfunction()

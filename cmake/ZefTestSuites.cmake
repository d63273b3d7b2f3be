# Run by CTest before the tests (through a directory's TEST_INCLUDE_FILES): registers one test per
# GoogleTest suite of a test program. A process per suite instead of a process per test case keeps
# the start-up of a sanitized program (loading, relocation, the leak scan at exit) from costing more
# than the tests themselves; a failure still names its suite, and the output names the case.
#
# Inputs: ZEF_TEST_PROGRAM, ZEF_TEST_NAME (the target), ZEF_TEST_LIST (cached list of suites),
# ZEF_TEST_WORKDIR, ZEF_TEST_PROPERTIES (a list of property/value pairs).

if(NOT EXISTS "${ZEF_TEST_PROGRAM}")
  add_test("${ZEF_TEST_NAME}_NOT_BUILT" "${ZEF_TEST_NAME}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${ZEF_TEST_LIST}" OR "${ZEF_TEST_PROGRAM}" IS_NEWER_THAN "${ZEF_TEST_LIST}")
  execute_process(
    COMMAND "${ZEF_TEST_PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${ZEF_TEST_WORKDIR}"
    TIMEOUT 60
    OUTPUT_VARIABLE listing
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    # The program cannot even list its tests: one test that runs it whole shows why.
    add_test("${ZEF_TEST_NAME}" "${ZEF_TEST_PROGRAM}")
    set_tests_properties("${ZEF_TEST_NAME}" PROPERTIES WORKING_DIRECTORY "${ZEF_TEST_WORKDIR}" ${ZEF_TEST_PROPERTIES})
    return()
  endif()
  # Suites are the lines without leading spaces ("Suite." or "Prefix/Suite.  # TypeParam = ...").
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.")
      list(APPEND suites "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  file(WRITE "${ZEF_TEST_LIST}" "${suites}")
endif()

file(READ "${ZEF_TEST_LIST}" suites)
foreach(suite IN LISTS suites)
  add_test("${suite}" "${ZEF_TEST_PROGRAM}" "--gtest_filter=${suite}.*")
  set_tests_properties("${suite}" PROPERTIES WORKING_DIRECTORY "${ZEF_TEST_WORKDIR}" ${ZEF_TEST_PROPERTIES})
endforeach()

# Run by CTest before the tests (through a directory's TEST_INCLUDE_FILES): registers one test per
# GoogleTest suite of a test program. A process per suite instead of a process per test case keeps
# the start-up of a sanitized program (loading, relocation, the leak scan at exit) from costing more
# than the tests themselves; a failure still names its suite, and the output names the case.
#
# Inputs: ZEF_TEST_PROGRAM, ZEF_TEST_NAME (the target), ZEF_TEST_SUITES_APART (true: always a process
# a suite), ZEF_TEST_LIST (cached list of suites),
# ZEF_TEST_WORKDIR, ZEF_TEST_PROPERTIES (a list of property/value pairs), ZEF_TEST_USER_ROOT (the
# folder that holds each test's user folder), ZEF_CMAKE_COMMAND and
# ZEF_TEST_LIST_SCRIPT (cmake and ZefTestList.cmake, which makes the list), ZEF_TEST_LAUNCHER (empty, or
# a command the program runs under, such as the one that gives it an X display).

# Each test gets a user folder of its own (ZEF_USER_DIR): tests run side by side, and one test's
# saves, settings or shading caches must not appear or vanish under another's feet.
function(zef_test_user_folder test)
  string(REGEX REPLACE "[^A-Za-z0-9_.-]" "_" folder "${test}")
  set_tests_properties("${test}" PROPERTIES ENVIRONMENT "ZEF_USER_DIR=${ZEF_TEST_USER_ROOT}/${folder}")
endfunction()

if(NOT EXISTS "${ZEF_TEST_PROGRAM}")
  add_test("${ZEF_TEST_NAME}_NOT_BUILT" "${ZEF_TEST_NAME}_NOT_BUILT")
  return()
endif()

# The build lists a program's suites once it is linked (ZefTestList.cmake); a list that is missing
# or older than the program is made here.
if(NOT EXISTS "${ZEF_TEST_LIST}" OR "${ZEF_TEST_PROGRAM}" IS_NEWER_THAN "${ZEF_TEST_LIST}")
  execute_process(
    COMMAND "${ZEF_CMAKE_COMMAND}" "-DZEF_TEST_PROGRAM=${ZEF_TEST_PROGRAM}" "-DZEF_TEST_LIST=${ZEF_TEST_LIST}"
      "-DZEF_TEST_WORKDIR=${ZEF_TEST_WORKDIR}" -P "${ZEF_TEST_LIST_SCRIPT}")
  if(NOT EXISTS "${ZEF_TEST_LIST}")
    # The program cannot even list its tests: one test that runs it whole shows why.
    add_test("${ZEF_TEST_NAME}" ${ZEF_TEST_LAUNCHER} "${ZEF_TEST_PROGRAM}")
    set_tests_properties("${ZEF_TEST_NAME}" PROPERTIES WORKING_DIRECTORY "${ZEF_TEST_WORKDIR}" ${ZEF_TEST_PROPERTIES})
    zef_test_user_folder("${ZEF_TEST_NAME}")
    return()
  endif()
endif()

file(READ "${ZEF_TEST_LIST}" suites)

# A whole run (./test.sh without arguments sets ZEF_TEST_BY_PROGRAM) starts a program once for up to
# eight of its suites, in their own order: the start-up and the leak scan are then paid once a batch
# instead of once a suite (a fifth of the tests' time on two cores), and a long program still runs
# on both cores. The batches are named <program>/<n>. A program whose suites must not share a
# process says so (SUITES_APART).
if(DEFINED ENV{ZEF_TEST_BY_PROGRAM} AND NOT ZEF_TEST_SUITES_APART)
  list(LENGTH suites count)
  math(EXPR batches "(${count} + 7) / 8")
  foreach(batch RANGE 1 ${batches})
    math(EXPR first "(${batch} - 1) * ${count} / ${batches}")
    math(EXPR length "${batch} * ${count} / ${batches} - ${first}")
    list(SUBLIST suites ${first} ${length} members)
    list(JOIN members ".*:" filter)
    add_test("${ZEF_TEST_NAME}/${batch}" ${ZEF_TEST_LAUNCHER} "${ZEF_TEST_PROGRAM}" "--gtest_filter=${filter}.*")
    set_tests_properties("${ZEF_TEST_NAME}/${batch}" PROPERTIES WORKING_DIRECTORY "${ZEF_TEST_WORKDIR}"
      ${ZEF_TEST_PROPERTIES})
    zef_test_user_folder("${ZEF_TEST_NAME}/${batch}")
  endforeach()
  return()
endif()

foreach(suite IN LISTS suites)
  add_test("${suite}" ${ZEF_TEST_LAUNCHER} "${ZEF_TEST_PROGRAM}" "--gtest_filter=${suite}.*")
  set_tests_properties("${suite}" PROPERTIES WORKING_DIRECTORY "${ZEF_TEST_WORKDIR}" ${ZEF_TEST_PROPERTIES})
  zef_test_user_folder("${suite}")
endforeach()

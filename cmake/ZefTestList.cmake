# Lists the GoogleTest suites of a test program into a file, one entry per suite (see
# ZefTestSuites.cmake, which reads the file when CTest starts). Run as a script after a test program
# is linked, so the build lists the programs side by side instead of CTest one after another:
#   cmake -DZEF_TEST_PROGRAM=<program> -DZEF_TEST_LIST=<file> -DZEF_TEST_WORKDIR=<folder> -P ZefTestList.cmake
# A program that cannot list its tests leaves no file: CTest then tries again and shows why.
# Listing runs no test, so the leak check at exit (a scan of the whole heap) is off for it.

file(REMOVE "${ZEF_TEST_LIST}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env ASAN_OPTIONS=detect_leaks=0 "${ZEF_TEST_PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${ZEF_TEST_WORKDIR}"
  TIMEOUT 60
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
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

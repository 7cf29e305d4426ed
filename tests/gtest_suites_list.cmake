# Run at build time by gtest_add_suites (gtest_suites.cmake): writes the
# names of TEST_EXECUTABLE's test suites to SUITES_FILE as the list
# gtest_suites.
execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE result
  TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${listing}")
endif()

# A suite's line starts in the first column and ends with a full stop, or
# with the full stop and a comment on the parameter of a typed suite; its
# tests' lines are indented.
set(content "set(gtest_suites")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    string(APPEND content "\n  [==[${CMAKE_MATCH_1}]==]")
  endif()
endforeach()
string(APPEND content ")\n")
file(WRITE "${SUITES_FILE}" "${content}")

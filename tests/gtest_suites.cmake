# gtest_add_suites(TARGET [TEST_PREFIX prefix] [EXTRA_ARGS args...]
#                  [PROPERTIES name value...])
#
# Registers a GoogleTest program with CTest as one test per test suite, where
# gtest_discover_tests makes one per test. Every test started is a process,
# and a process of a program built with the sanitizers, or one that starts Qt,
# costs a fifth of a second or more before its first test: over some 1,400
# tests that was half of the sanitizer build's test time. A suite's tests are
# few and alike, so its test's name still says where a failure is, and the
# output names the failing test. As gtest_discover_tests does, the suites are
# listed when the program is built, so that a new suite needs no change here.
set(_gtest_suites_list_script ${CMAKE_CURRENT_LIST_DIR}/gtest_suites_list.cmake)

function(gtest_add_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TEST_PREFIX" "EXTRA_ARGS;PROPERTIES")
  string(MAKE_C_IDENTIFIER "${target}${arg_TEST_PREFIX}" name)
  set(suites_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")

  add_custom_command(
    TARGET ${target} POST_BUILD
    BYPRODUCTS "${suites_file}"
    COMMAND "${CMAKE_COMMAND}" -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
            -D "SUITES_FILE=${suites_file}" -P "${_gtest_suites_list_script}"
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    VERBATIM)

  # Each argument and property value in brackets, so that none is split at
  # its semicolons or read for variables when CTest includes the file.
  set(extra "")
  foreach(word IN LISTS arg_EXTRA_ARGS)
    string(APPEND extra " [==[${word}]==]")
  endforeach()
  set(properties "")
  foreach(word IN LISTS arg_PROPERTIES)
    string(APPEND properties " [==[${word}]==]")
  endforeach()
  if(properties)
    set(properties "\n    set_tests_properties(\"${arg_TEST_PREFIX}\${suite}\" PROPERTIES${properties})")
  endif()

  file(GENERATE OUTPUT "${include_file}" CONTENT
"if(EXISTS [==[${suites_file}]==])
  include([==[${suites_file}]==])
  foreach(suite IN LISTS gtest_suites)
    add_test(\"${arg_TEST_PREFIX}\${suite}\" [==[$<TARGET_FILE:${target}>]==] \"--gtest_filter=\${suite}.*\"${extra})${properties}
  endforeach()
else()
  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

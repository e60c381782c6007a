# Run after a test program is linked (halvik_gtest_suites in Halvik.cmake):
# asks the program for its tests and writes the ctest file that runs each
# test suite as one test, `<suite>` running `<program> --gtest_filter=<suite>.*`.
#
#   cmake -D PROGRAM=<file> -D WORKDIR=<folder> -D OUTPUT=<file>
#         -D LABELS=<label|label...> [-D RESOURCE_LOCK=<name>] [-D WHOLE=ON]
#         -P GTestSuites.cmake
#
# A suite's tests share one process, as when the program runs whole: each
# test in a process of its own spent about a fifth of the tests' CPU time
# starting and ending processes (more under the sanitizers). With WHOLE, the
# program is one test, `<program name>`, its tests shuffled (GoogleTest
# prints the seed that repeats the order).
foreach(var PROGRAM WORKDIR OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "GTestSuites.cmake: ${var} is not set")
  endif()
endforeach()

execute_process(
  COMMAND "${PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKDIR}"
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE listing_err
  RESULT_VARIABLE rc
  TIMEOUT 120)
if(NOT rc EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${rc}):\n${listing}${listing_err}")
endif()

string(REPLACE "|" ";" labels "${LABELS}")
# The programs' main exits 77 when every test it ran was skipped.
set(props "LABELS [==[${labels}]==] SKIP_RETURN_CODE 77")
if(RESOURCE_LOCK)
  string(APPEND props " RESOURCE_LOCK [==[${RESOURCE_LOCK}]==]")
endif()

# A suite's line is its name and a dot, perhaps with a comment (the type of a
# typed test); the tests follow it indented.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
set(count 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( +#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    string(APPEND script
      "add_test([==[${suite}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==]"
      " --gtest_also_run_disabled_tests)\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==] ${props})\n")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} lists no test suite:\n${listing}")
endif()
if(WHOLE)
  get_filename_component(name "${PROGRAM}" NAME)
  string(CONCAT script
    "add_test([==[${name}]==] [==[${PROGRAM}]==] --gtest_also_run_disabled_tests --gtest_shuffle)\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==] ${props})\n")
endif()
file(WRITE "${OUTPUT}" "${script}")

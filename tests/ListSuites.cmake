# Writes the ctest entries of a GoogleTest program, one a test suite, from
# what the program lists; an entry whose tests all skipped (the program then
# ends with status 77, see tests/support/SkippedTests.h) counts as skipped,
# not passed.
# Run after every link of the program:
#   cmake -D PROGRAM=... -D WORKING_DIRECTORY=... -D OUTPUT=... [-D COSTS=...] -P ListSuites.cmake
# COSTS names a file setting KESMARA_SUITE_COSTS to "suite=seconds" items:
# those suites get that COST, which ctest -j starts first.
set(KESMARA_SUITE_COSTS "")
if(COSTS)
  include(${COSTS})
endif()
execute_process(COMMAND ${PROGRAM} --gtest_list_tests
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE result
  TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}):\n${listing}")
endif()

# Suite lines start in the first column and end in a dot, before a comment
# naming a typed suite's parameter; test lines are indented.
string(REGEX MATCHALL "(^|\n)[A-Za-z_][A-Za-z0-9_/]*\\." suite_lines "${listing}")
set(entries "")
foreach(line IN LISTS suite_lines)
  string(STRIP "${line}" line)
  string(REGEX REPLACE "\\.$" "" suite "${line}")
  set(cost "")
  foreach(item IN LISTS KESMARA_SUITE_COSTS)
    if(item MATCHES "^(.+)=([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL suite)
      set(cost " COST ${CMAKE_MATCH_2}")
    endif()
  endforeach()
  string(APPEND entries
    "add_test([==[${suite}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]${cost}\n"
    "  SKIP_RETURN_CODE 77)\n")
endforeach()
if(entries STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} lists no test suite")
endif()
file(WRITE ${OUTPUT} "${entries}")

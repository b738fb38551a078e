# Run after a test executable is built (cmake -P): lists its GoogleTest cases and writes a CTest file with
# one test per suite, named "<executable>:<Suite>", so that a process starts per suite rather than per
# case. Suites named in ISOLATE get one test, and one process, per case ("<executable>:<Suite>.<Case>").
# Inputs: TEST_EXECUTABLE, TEST_NAME, OUTPUT, SOURCE_DIR, TIMEOUT, ISOLATE (suite names separated by
# commas, may be empty).
# Every suite runs with the loopback guard on (PALVUE_LOOPBACK_ONLY) and fails when the guard refused a
# name or address, even if the suite itself passed; every engine it starts has its services on a silent
# loopback port (VRN_SERVICE_HOST) unless the test names others.

cmake_minimum_required(VERSION 3.25)

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE status
  TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${status}):\n${errors}${listing}")
endif()

# Remarks such as "# GetParam() = [1, 2]" on value-parameterised and typed tests go first: brackets and
# semicolons would upset CMake's list handling.
string(REGEX REPLACE "[ \t]*#[^\n]*" "" listing "${listing}")
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "," ";" ISOLATE "${ISOLATE}")
string(REPLACE "\n" ";" lines "${listing}")

set(content "")
set(suite "")
set(suites "")
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  if(line MATCHES "^[ \t]")
    string(STRIP "${line}" case)
    if(suite IN_LIST ISOLATE AND NOT case MATCHES "^DISABLED_")
      list(APPEND cases_${suite} "${case}")
    endif()
  elseif(line MATCHES "^([^ \t]+)\\.$")
    # Suite lines end with "."; anything else (a main() announcing itself) is not a test.
    set(suite "${CMAKE_MATCH_1}")
    if(NOT suite MATCHES "(^|/)DISABLED_")
      list(APPEND suites "${suite}")
    endif()
  endif()
endforeach()

function(emit name filter)
  string(APPEND content
         "add_test([=[${TEST_NAME}:${name}]=] [==[${TEST_EXECUTABLE}]==] [=[--gtest_filter=${filter}]=])\n"
         "set_tests_properties([=[${TEST_NAME}:${name}]=] PROPERTIES LABELS [=[${TEST_NAME}]=] TIMEOUT ${TIMEOUT}"
         " ENVIRONMENT [==[PALVUE_SOURCE_DIR=${SOURCE_DIR};PALVUE_LOOPBACK_ONLY=1;VRN_SERVICE_HOST=127.0.0.1:9]==]"
         " FAIL_REGULAR_EXPRESSION [==[loopback guard: refused]==])\n")
  set(content "${content}" PARENT_SCOPE)
endfunction()

foreach(suite IN LISTS suites)
  if(suite IN_LIST ISOLATE)
    foreach(case IN LISTS cases_${suite})
      emit("${suite}.${case}" "${suite}.${case}")
    endforeach()
  else()
    emit("${suite}" "${suite}.*")
  endif()
endforeach()

file(WRITE "${OUTPUT}.new" "${content}")
# Leaves the file untouched when nothing changed, so CTest's view only moves with the tests.
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")

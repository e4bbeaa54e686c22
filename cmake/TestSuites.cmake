# Run by ctest before the tests (see kalmor_test_program): lists
# the tests of a GoogleTest program and registers one test per test suite,
# which runs the tests of that suite in one process. A suite whose tests are
# all disabled is registered disabled.
#   KALMOR_NAME     the program's target name
#   KALMOR_PROGRAM  the program
#   KALMOR_DIR      the folder the tests run in
#   KALMOR_ENVIRONMENT  what the tests run with (may be empty)
#   KALMOR_TIMEOUT  seconds the listing may take
if(NOT EXISTS "${KALMOR_PROGRAM}")
  add_test("${KALMOR_NAME}_NOT_BUILT" "${KALMOR_NAME}_NOT_BUILT")
  return()
endif()
execute_process(COMMAND "${KALMOR_PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${KALMOR_DIR}" TIMEOUT ${KALMOR_TIMEOUT}
  OUTPUT_VARIABLE _listing RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  # Shows why when it runs.
  add_test("${KALMOR_NAME}_NOT_LISTED" "${KALMOR_PROGRAM}" --gtest_list_tests)
  return()
endif()
string(REPLACE ";" "," _listing "${_listing}")
string(REPLACE "\n" ";" _lines "${_listing}")
set(_suites)
set(_suite)
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(_suite "${CMAKE_MATCH_1}")
    list(APPEND _suites "${_suite}")
    set(_enabled_${_suite} FALSE)
  elseif(_suite AND _line MATCHES "^  ([^ ]+)")
    if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_" AND NOT _suite MATCHES "^DISABLED_")
      set(_enabled_${_suite} TRUE)
    endif()
  endif()
endforeach()
foreach(_suite IN LISTS _suites)
  add_test("${_suite}" "${KALMOR_PROGRAM}" "--gtest_filter=${_suite}.*")
  set_tests_properties("${_suite}" PROPERTIES WORKING_DIRECTORY "${KALMOR_DIR}")
  if(KALMOR_ENVIRONMENT)
    set_tests_properties("${_suite}" PROPERTIES ENVIRONMENT "${KALMOR_ENVIRONMENT}")
  endif()
  if(NOT _enabled_${_suite})
    set_tests_properties("${_suite}" PROPERTIES DISABLED TRUE)
  endif()
endforeach()

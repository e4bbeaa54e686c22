# kalmor_layer(<name> [SELF_REGISTERING] [TESTS_BY_SUITE] DEPS <libs...> [TEST_DEPS <libs...>])
# Builds one static library from every .cpp of the calling folder (a library
# of headers only when the folder has none) and, when a tests/ folder exists,
# one GoogleTest executable from every .cpp in it.
#
# Include roots: a library sees its own headers and those of the libraries
# named in DEPS (and of theirs), nothing else. Each library gets an include
# root of its own in the build tree that holds only its folder (as a link,
# under its path below src/: "kern", "persistence/db"), so an include of a
# layer that is not below it fails to compile.
#
# SELF_REGISTERING: units of the library register themselves when the
# program starts (module starts, class factories) without anything calling
# them by name. Every program and library that links such a library links it
# whole, so that no such unit is left out by the linker.
#
# TESTS_BY_SUITE: the tests run one ctest test per suite (see
# kalmor_test_program), for tests whose suite starts something costly once.
#
# TEST_DEPS: further libraries of the tests only (test support of
# src/testing); every test executable links kalmor_testing_base.
function(kalmor_link_item out lib)
  get_property(_whole GLOBAL PROPERTY KALMOR_SELF_REGISTERING_LIBS)
  if(lib IN_LIST _whole)
    set(${out} "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>" PARENT_SCOPE)
  else()
    set(${out} "${lib}" PARENT_SCOPE)
  endif()
endfunction()

# The include root of library <name>: <build>/include/<name>/<folder below src>.
function(kalmor_include_root out name)
  file(RELATIVE_PATH _folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set(_root ${PROJECT_BINARY_DIR}/include/${name})
  get_filename_component(_parent ${_root}/${_folder} DIRECTORY)
  file(MAKE_DIRECTORY ${_parent})
  if(NOT IS_SYMLINK ${_root}/${_folder})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${_root}/${_folder} SYMBOLIC)
  endif()
  set(${out} ${_root} PARENT_SCOPE)
endfunction()

# A test program: linked position-dependent (a program of the sanitized test
# build made of position-independent code carries millions of relocations,
# which the loader applies at every start of it, that is for every test),
# its tests found in it when ctest runs (listing the tests of a sanitized
# program on a loaded two-core machine takes longer than the module's five
# seconds).
#
# BY_SUITE: one ctest test per test suite instead of one per test, for a
# program whose every process first builds what all its tests share (the
# run-time model of the business classes): a suite runs in one process, and
# its tests cost what they test (cmake/TestSuites.cmake).
function(kalmor_test_program target)
  cmake_parse_arguments(ARG "BY_SUITE" "" "" ${ARGN})
  target_link_options(${target} PRIVATE -no-pie)
  if(ARG_BY_SUITE)
    set(_script ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
    file(GENERATE OUTPUT ${_script} CONTENT
"set(KALMOR_NAME [==[${target}]==])
set(KALMOR_PROGRAM [==[$<TARGET_FILE:${target}>]==])
set(KALMOR_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(KALMOR_TIMEOUT 120)
include([==[${PROJECT_SOURCE_DIR}/cmake/TestSuites.cmake]==])
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_script})
  else()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 ${ARG_UNPARSED_ARGUMENTS})
  endif()
endfunction()

function(kalmor_layer name)
  cmake_parse_arguments(ARG "SELF_REGISTERING;TESTS_BY_SUITE" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  kalmor_include_root(_root ${name})
  if(_src)
    add_library(${name} STATIC ${_src})
    set(_scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(_scope INTERFACE)
  endif()
  target_include_directories(${name} ${_scope} ${_root})
  if(ARG_SELF_REGISTERING)
    set_property(GLOBAL APPEND PROPERTY KALMOR_SELF_REGISTERING_LIBS ${name})
  endif()
  set(_deps)
  foreach(_dep ${ARG_DEPS})
    kalmor_link_item(_item ${_dep})
    list(APPEND _deps "${_item}")
  endforeach()
  target_link_libraries(${name} ${_scope} ${_deps})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(_tests)
      add_executable(${name}_tests ${_tests})
      kalmor_link_item(_self ${name})
      # The test support first: it builds on the library, which must not
      # come twice on the link line when it is linked whole.
      target_link_libraries(${name}_tests PRIVATE ${ARG_TEST_DEPS} "${_self}" kalmor_testing_base)
      if(ARG_TESTS_BY_SUITE)
        kalmor_test_program(${name}_tests BY_SUITE)
      else()
        kalmor_test_program(${name}_tests PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
      endif()
    endif()
  endif()
endfunction()

# kalmor_check_floors(<library> <layer>): the folders of a layer stand on
# floors (Floors.txt of the calling folder, lowest first); <library> is built
# only when no unit below the calling folder (outside tests/ and generator/)
# includes "<layer>/<folder>/" of its own floor or above, or stands in a
# folder on no floor (cmake/CheckFloors.cmake).
function(kalmor_check_floors lib layer)
  set(_here ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB_RECURSE _units CONFIGURE_DEPENDS ${_here}/*.h ${_here}/*.cpp)
  list(FILTER _units EXCLUDE REGEX "/(tests|generator)/")
  set(_stamp ${CMAKE_CURRENT_BINARY_DIR}/FloorsChecked.stamp)
  set(_script ${PROJECT_SOURCE_DIR}/cmake/CheckFloors.cmake)
  add_custom_command(
    OUTPUT ${_stamp}
    COMMAND ${CMAKE_COMMAND} -DROOT=${_here} -DFLOORS=${_here}/Floors.txt -DLAYER=${layer} -DSTAMP=${_stamp}
      -P ${_script}
    DEPENDS ${_units} ${_here}/Floors.txt ${_script}
    COMMENT "Checking the floors of the ${layer} layer"
    VERBATIM)
  add_custom_target(${lib}_floors DEPENDS ${_stamp})
  add_dependencies(${lib} ${lib}_floors)
endfunction()

# The screenshot tests start their program under xvfb-run (KALMOR_XVFB_RUN,
# found here once for every folder that registers such tests). Where the
# tests must run in full (KALMOR_REQUIRE_XVFB, on by default when the
# environment's CI is set, as on the CI machines), a missing xvfb-run fails
# the configure instead of leaving those tests out.
if(DEFINED ENV{CI} AND "$ENV{CI}")
  set(_kalmor_ci ON)
else()
  set(_kalmor_ci OFF)
endif()
option(KALMOR_REQUIRE_XVFB "Fail the configure when xvfb-run for the screenshot tests is missing" ${_kalmor_ci})
find_program(KALMOR_XVFB_RUN xvfb-run)
if(KALMOR_REQUIRE_XVFB AND NOT KALMOR_XVFB_RUN)
  message(FATAL_ERROR "xvfb-run is missing, so the screenshot tests cannot run "
    "(Debian: xvfb and xauth; scripts/install-deps.sh installs them).")
endif()

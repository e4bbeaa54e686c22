# kalmor_layer(<name> [SELF_REGISTERING] DEPS <libs...> [TEST_DEPS <libs...>])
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
# which the loader applies at every start of it, that is for every test).
#
# Its tests run one ctest test per test suite: a suite runs in one process,
# so that what its tests share (the loaded program, the run-time model of the
# business classes, the toolkit) is built once for them and the tests cost
# what they test (cmake/TestSuites.cmake lists them when ctest runs).
# ENVIRONMENT: what each of its tests runs with.
function(kalmor_test_program target)
  cmake_parse_arguments(ARG "" "ENVIRONMENT" "" ${ARGN})
  target_link_options(${target} PRIVATE -no-pie)
  # Its units compile in batches (kalmor_unity_all).
  set_property(TARGET ${target} PROPERTY KALMOR_UNITY ON)
  set(_script ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  file(GENERATE OUTPUT ${_script} CONTENT
"set(KALMOR_NAME [==[${target}]==])
set(KALMOR_PROGRAM [==[$<TARGET_FILE:${target}>]==])
set(KALMOR_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(KALMOR_ENVIRONMENT [==[${ARG_ENVIRONMENT}]==])
set(KALMOR_TIMEOUT 120)
include([==[${PROJECT_SOURCE_DIR}/cmake/TestSuites.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_script})
endfunction()

function(kalmor_layer name)
  cmake_parse_arguments(ARG "SELF_REGISTERING" "" "DEPS;TEST_DEPS" ${ARGN})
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
      kalmor_test_program(${name}_tests ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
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

# Precompiled headers: the headers that most units of a program or library
# parse first (the standard library, Qt, GoogleTest, the business classes)
# are parsed once per target, into one precompiled header that each of its
# units starts from. The set is chosen per target from its own units: the
# common standard headers, and each family that a quarter of the units
# include (a Qt header, GoogleTest, a header of the business layer) with its
# headers that at least three units include (the business classes' header
# for the business layer). Qt's headers stay out of a target whose units
# reach the Python runtime (its "slots" would meet Qt's macro of that name).
# Targets of fewer than four units are left as they are. The clang syntax
# check reads every unit without them, so that a unit that includes too
# little still fails there (scripts/clang-syntax.sh).
option(KALMOR_PCH "Precompile the headers most units of a target include" ON)
set(KALMOR_PCH_MIN_UNITS 4)
set(KALMOR_PCH_STD <algorithm> <functional> <map> <memory> <optional> <set> <stdexcept> <string> <string_view>
  <unordered_map> <utility> <vector>)

function(kalmor_precompile target)
  get_target_property(_type ${target} TYPE)
  if(NOT _type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
    return()
  endif()
  get_target_property(_pch ${target} PRECOMPILE_HEADERS)
  get_target_property(_reuse ${target} PRECOMPILE_HEADERS_REUSE_FROM)
  if(_pch OR _reuse)
    return()
  endif()
  get_target_property(_sources ${target} SOURCES)
  get_target_property(_dir ${target} SOURCE_DIR)
  get_target_property(_bin ${target} BINARY_DIR)
  set(_units 0)
  set(_seen)
  foreach(_family Q g business)
    set(_in_${_family} 0)
  endforeach()
  set(_python OFF)
  foreach(_source ${_sources})
    if(NOT _source MATCHES "\\.cpp$" OR _source MATCHES "^\\$<")
      continue()
    endif()
    if(NOT IS_ABSOLUTE ${_source})
      if(EXISTS ${_dir}/${_source})
        set(_source ${_dir}/${_source})
      else()
        set(_source ${_bin}/${_source})
      endif()
    endif()
    math(EXPR _units "${_units} + 1")
    if(NOT EXISTS ${_source})
      # A generated unit: the business classes' units include their header.
      math(EXPR _in_business "${_in_business} + 1")
      continue()
    endif()
    file(STRINGS ${_source} _includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    set(_here)
    foreach(_line ${_includes})
      if(_line MATCHES "<([a-z_]+|Q[A-Za-z]+|gtest/gtest\\.h|gmock/gmock\\.h)>")
        list(APPEND _here "${CMAKE_MATCH_1}")
      elseif(_line MATCHES "\"business/")
        list(APPEND _here "business")
      endif()
      if(_line MATCHES "Python\\.h|\"automation/(python|rpc)/")
        set(_python ON)
      endif()
    endforeach()
    list(REMOVE_DUPLICATES _here)
    list(APPEND _seen ${_here})
    foreach(_family Q g business)
      set(_of ${_here})
      list(FILTER _of INCLUDE REGEX "^${_family}")
      if(_of)
        math(EXPR _in_${_family} "${_in_${_family}} + 1")
      endif()
    endforeach()
  endforeach()
  if(_units LESS KALMOR_PCH_MIN_UNITS)
    return()
  endif()
  math(EXPR _quarter "(${_units} + 3) / 4")
  if(_quarter LESS 2)
    set(_quarter 2)
  endif()
  set(_std ${KALMOR_PCH_STD})
  set(_qt)
  set(_gtest)
  set(_names ${_seen})
  list(REMOVE_DUPLICATES _names)
  list(SORT _names)
  foreach(_name ${_names})
    set(_same ${_seen})
    list(FILTER _same INCLUDE REGEX "^${_name}$")
    list(LENGTH _same _count)
    if(_name STREQUAL "business" OR _count LESS 3)
      continue()
    elseif(_name MATCHES "^Q")
      list(APPEND _qt "<${_name}>")
    elseif(_name MATCHES "^g")
      list(APPEND _gtest "<${_name}>")
    else()
      list(APPEND _std "<${_name}>")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _std)
  if(_python OR _in_Q LESS _quarter)
    set(_qt)
  endif()
  if(_in_g LESS _quarter)
    set(_gtest)
  endif()
  set(_headers ${_std} ${_qt} ${_gtest})
  if(_in_business GREATER_EQUAL _quarter)
    list(APPEND _headers "business/BusinessClasses.h")
  endif()
  list(TRANSFORM _headers REPLACE "^(.+)$" "$<$<COMPILE_LANGUAGE:CXX>:\\1>")
  target_precompile_headers(${target} PRIVATE ${_headers})
endfunction()

# kalmor_folders_below(<out>): the calling folder and every folder below it.
function(kalmor_folders_below out)
  set(_folders ${CMAKE_CURRENT_SOURCE_DIR})
  set(_all)
  while(_folders)
    list(POP_FRONT _folders _folder)
    list(APPEND _all ${_folder})
    get_property(_below DIRECTORY ${_folder} PROPERTY SUBDIRECTORIES)
    list(APPEND _folders ${_below})
  endwhile()
  set(${out} ${_all} PARENT_SCOPE)
endfunction()

# kalmor_precompile_all(): kalmor_precompile on every target of the calling
# folder and the folders below it (called once, after the last folder).
function(kalmor_precompile_all)
  if(NOT KALMOR_PCH)
    return()
  endif()
  kalmor_folders_below(_folders)
  foreach(_folder ${_folders})
    get_property(_targets DIRECTORY ${_folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_target ${_targets})
      kalmor_precompile(${_target})
    endforeach()
  endforeach()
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

# Batches: the units of a target marked KALMOR_UNITY (the test programs,
# kalmor_test_program; a library whose folder sets the property on it)
# compile as a few units that each include up to KALMOR_UNITY_BATCH of them,
# so that the headers they share (GoogleTest, the business classes, the
# precompiled header) are parsed and their inline code is compiled once per
# batch instead of once per unit. A target of n units makes
# ceil(n / KALMOR_UNITY_BATCH) batches of nearly equal size, in path order, so
# that the units of a folder mostly share a batch. The batch files include
# their units by paths relative to themselves, so that every clone hashes
# them alike in the compiler cache. A unit stays on its own when it has
# compile definitions, options or include folders of its own (the screenshot
# tests' folder, a path in a definition), when its target shares it with
# another target of its folder, when it is generated, or when it is marked
# SKIP_UNITY_BUILD_INCLUSION (a macro or file-scope name that must not meet
# the other units of a batch; say why beside it). Units of one batch share
# one translation unit: two helpers of one name in anonymous namespaces, or
# two static functions of one name, clash there, and a unit added to a target
# moves the units after it into other batches, where a clash that slept may
# wake: give such helpers names that say what they are. -DKALMOR_UNITY=OFF
# compiles every unit alone.
option(KALMOR_UNITY "Compile the units of the test programs in batches" ON)
set(KALMOR_UNITY_BATCH 8 CACHE STRING "Units at most in one batch")

function(kalmor_unity target)
  get_target_property(_dir ${target} SOURCE_DIR)
  get_target_property(_bin ${target} BINARY_DIR)
  get_target_property(_sources ${target} SOURCES)
  get_property(_shared DIRECTORY ${_dir} PROPERTY KALMOR_UNITY_SHARED)
  set(_kept)
  set(_units)
  foreach(_source ${_sources})
    set(_path ${_source})
    if(NOT _source MATCHES "^\\$<" AND NOT IS_ABSOLUTE ${_source})
      set(_path ${_dir}/${_source})
    endif()
    set(_alone OFF)
    if(NOT _path MATCHES "\\.cpp$" OR _source MATCHES "^\\$<" OR _path IN_LIST _shared)
      set(_alone ON)
    else()
      foreach(_property COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES
          SKIP_UNITY_BUILD_INCLUSION GENERATED HEADER_FILE_ONLY)
        get_source_file_property(_value ${_path} TARGET_DIRECTORY ${target} ${_property})
        if(_value)
          set(_alone ON)
        endif()
      endforeach()
    endif()
    if(_alone)
      list(APPEND _kept ${_source})
      continue()
    endif()
    list(APPEND _units ${_path})
  endforeach()
  set(_out ${_bin}/unity/${target})
  list(SORT _units)
  list(LENGTH _units _count)
  if(_count LESS 2)
    list(APPEND _kept ${_units})
  else()
    math(EXPR _batches "(${_count} + ${KALMOR_UNITY_BATCH} - 1) / ${KALMOR_UNITY_BATCH}")
    set(_index 0)
    foreach(_batch RANGE 1 ${_batches})
      # Batch b of B takes the units up to index ceil(n * b / B).
      math(EXPR _end "(${_count} * ${_batch} + ${_batches} - 1) / ${_batches}")
      set(_content "/* A batch of units of ${target}, written by kalmor_unity (cmake/Kalmor.cmake). */\n")
      while(_index LESS _end)
        list(GET _units ${_index} _unit)
        file(RELATIVE_PATH _relative ${_out} ${_unit})
        string(APPEND _content "#include \"${_relative}\"\n")
        math(EXPR _index "${_index} + 1")
      endwhile()
      set(_file ${_out}/batch${_batch}.cpp)
      # Written only when it changes, so that a configure run compiles nothing again.
      file(CONFIGURE OUTPUT ${_file} CONTENT "${_content}")
      # GCC warns of a class built on a type of an anonymous namespace when
      # the class stands in an included file, as in a header that several
      # units include; a batch includes each of its units once.
      set_source_files_properties(${_file} TARGET_DIRECTORY ${target} PROPERTIES
        COMPILE_OPTIONS "$<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>")
      list(APPEND _kept ${_file})
    endforeach()
  endif()
  set_property(TARGET ${target} PROPERTY SOURCES ${_kept})
endfunction()

# kalmor_unity_all(): kalmor_unity on every target marked KALMOR_UNITY of the
# calling folder and the folders below it (called once, after the last folder
# and after kalmor_precompile_all, which reads the units themselves).
function(kalmor_unity_all)
  if(NOT KALMOR_UNITY)
    return()
  endif()
  kalmor_folders_below(_folders)
  foreach(_folder ${_folders})
    get_property(_targets DIRECTORY ${_folder} PROPERTY BUILDSYSTEM_TARGETS)
    # A unit in two targets of one folder stays on its own: it is one source
    # file for both.
    set(_all)
    foreach(_target ${_targets})
      get_target_property(_sources ${_target} SOURCES)
      if(_sources)
        foreach(_source ${_sources})
          if(NOT IS_ABSOLUTE ${_source})
            set(_source ${_folder}/${_source})
          endif()
          list(APPEND _all ${_source})
        endforeach()
      endif()
    endforeach()
    set(_once ${_all})
    list(REMOVE_DUPLICATES _once)
    set(_shared)
    foreach(_source ${_once})
      list(FIND _all ${_source} _first)
      list(REMOVE_AT _all ${_first})
      if(_source IN_LIST _all)
        list(APPEND _shared ${_source})
      endif()
    endforeach()
    set_property(DIRECTORY ${_folder} PROPERTY KALMOR_UNITY_SHARED ${_shared})
    foreach(_target ${_targets})
      get_target_property(_unity ${_target} KALMOR_UNITY)
      if(_unity)
        kalmor_unity(${_target})
      endif()
    endforeach()
  endforeach()
endfunction()

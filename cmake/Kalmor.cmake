# kalmor_layer(<name> [SELF_REGISTERING] DEPS <libs...> [TEST_DEPS <libs...>])
# Builds one static library from every .cpp of the calling folder and, when a
# tests/ folder exists, one GoogleTest executable from every .cpp in it.
#
# SELF_REGISTERING: units of the library register themselves when the
# program starts (module starts, class factories) without anything calling
# them by name. Every program and library that links such a library links it
# whole, so that no such unit is left out by the linker.
function(kalmor_link_item out lib)
  get_property(_whole GLOBAL PROPERTY KALMOR_SELF_REGISTERING_LIBS)
  if(lib IN_LIST _whole)
    set(${out} "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>" PARENT_SCOPE)
  else()
    set(${out} "${lib}" PARENT_SCOPE)
  endif()
endfunction()

function(kalmor_layer name)
  cmake_parse_arguments(ARG "SELF_REGISTERING" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..)
  if(ARG_SELF_REGISTERING)
    set_property(GLOBAL APPEND PROPERTY KALMOR_SELF_REGISTERING_LIBS ${name})
  endif()
  set(_deps)
  foreach(_dep ${ARG_DEPS})
    kalmor_link_item(_item ${_dep})
    list(APPEND _deps "${_item}")
  endforeach()
  target_link_libraries(${name} PUBLIC ${_deps})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(_tests)
      add_executable(${name}_tests ${_tests})
      kalmor_link_item(_self ${name})
      target_link_libraries(${name}_tests PRIVATE "${_self}" kalmor_testmain ${ARG_TEST_DEPS})
      gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
  endif()
endfunction()

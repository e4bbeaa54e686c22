# The tests of the extension manager: the business fixture of an object
# space, and the extension libraries they load (whole, without InitModule,
# without CreateObject) in Extensions/ beside the test program.
target_sources(kalmor_app_tests PRIVATE ${PROJECT_SOURCE_DIR}/src/business/tests/BusinessSpace.cpp
  ${PROJECT_SOURCE_DIR}/src/business/tests/SystemSpace.cpp)
foreach(_form whole old incompatible)
  add_library(kalmor_test_extension_${_form} MODULE tests/extensions/TestExtension.cpp)
  target_include_directories(kalmor_test_extension_${_form} PRIVATE ${PROJECT_BINARY_DIR}/include/kalmor_app)
  set_target_properties(kalmor_test_extension_${_form} PROPERTIES PREFIX "" OUTPUT_NAME ${_form}
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/Extensions)
  # Released when the tests unload it (no unique symbols keep it loaded).
  target_compile_options(kalmor_test_extension_${_form} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
  add_dependencies(kalmor_app_tests kalmor_test_extension_${_form})
endforeach()
target_compile_definitions(kalmor_test_extension_old PRIVATE KX_WITHOUT_INIT)
target_compile_definitions(kalmor_test_extension_incompatible PRIVATE KX_WITHOUT_CREATE)

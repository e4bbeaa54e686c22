# cmake -DNM=<nm> -DLIBRARY=<archive> -DGENERATOR=<generator> -DDEFAULTS=<list> -DOUTPUT=<file> -P ListMissingBodies.cmake
# Lists the defined symbols of the built library and lets the generator write
# the default bodies that no hand-written body replaces.
execute_process(COMMAND ${NM} -C --defined-only ${LIBRARY} OUTPUT_FILE ${OUTPUT}.symbols RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
execute_process(COMMAND ${GENERATOR} --missing ${DEFAULTS} ${OUTPUT}.symbols ${OUTPUT} RESULT_VARIABLE _rc)
file(REMOVE ${OUTPUT}.symbols)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "the list of missing bodies could not be written")
endif()

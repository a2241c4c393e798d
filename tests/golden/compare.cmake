# Runs PROGRAM with INPUT on standard input and compares its standard output
# with EXPECTED byte for byte; the exit status must be 0 unless EXPECTED_STATUS says otherwise.
if(NOT DEFINED EXPECTED_STATUS)
  set(EXPECTED_STATUS 0)
endif()
execute_process(COMMAND ${PROGRAM}
  INPUT_FILE ${INPUT}
  OUTPUT_VARIABLE actual
  RESULT_VARIABLE status
  TIMEOUT 60)
file(READ ${EXPECTED} expected)
if(NOT status STREQUAL EXPECTED_STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${EXPECTED_STATUS}")
endif()
if(NOT actual STREQUAL expected)
  get_filename_component(name ${EXPECTED} NAME_WE)
  set(got ${CMAKE_CURRENT_BINARY_DIR}/${name}.actual)
  file(WRITE ${got} "${actual}")
  message(FATAL_ERROR "standard output differs from ${EXPECTED}; it was written to ${got}")
endif()

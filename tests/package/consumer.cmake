# Installs the build tree into a scratch prefix, then builds and runs the
# consumer program of examples/consumer against the installed package, as a
# user outside the project would. Its output must be EXPECTED.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DEXPECTED=... -P consumer.cmake
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed: ${rc}")
endif()
# The list of showers is installed as data with its citation and date.
foreach(f streamfulldata.csv streamfulldata.README)
  if(NOT EXISTS ${WORK_DIR}/prefix/share/shower/${f})
    message(FATAL_ERROR "share/shower/${f} is not installed")
  endif()
endforeach()
file(READ ${WORK_DIR}/prefix/share/shower/streamfulldata.README citation)
foreach(want "Planetary and Space Science 143, 3-6" "Planetary and Space Science 182, 104821" "of 2021 or later")
  string(FIND "${citation}" "${want}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "share/shower/streamfulldata.README does not say: ${want}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/consumer -B ${WORK_DIR}/build
                        -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix -DCMAKE_BUILD_TYPE=Release
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configure of the consumer failed:\n${out}\n${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/build
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "build of the consumer failed:\n${out}\n${err}")
endif()
execute_process(COMMAND ${WORK_DIR}/build/perseids RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the consumer ended with ${rc}")
endif()
file(READ ${EXPECTED} expected)
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "the consumer printed\n${out}\ninstead of\n${expected}")
endif()

# The README shows the example as it stands in the repository.
file(READ ${SOURCE_DIR}/README.md readme)
file(READ ${SOURCE_DIR}/examples/consumer/perseids.cpp source)
string(FIND "${readme}" "```cpp\n${source}```" at)
if(at EQUAL -1)
  message(FATAL_ERROR "README.md does not show examples/consumer/perseids.cpp as it stands")
endif()

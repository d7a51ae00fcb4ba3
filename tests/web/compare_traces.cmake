# Plays the golden trace's seed in the native core and in the WebAssembly one, each writing
# its trace as text, and requires the two files to be the same byte for byte. The files are
# large (every tick of ten thousand games): they are removed when they agree and kept for a
# diff when they do not.
#   cmake -DNATIVE=... -DWASM=... -DNODE=... -DWORK=... -P compare_traces.cmake
foreach(variable NATIVE WASM NODE WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "compare_traces.cmake needs -D${variable}=")
  endif()
endforeach()
if(NOT EXISTS "${NATIVE}")
  message(FATAL_ERROR "no native test program at ${NATIVE}: build the tests preset first")
endif()

file(MAKE_DIRECTORY "${WORK}")
set(filter "--gtest_filter=GoldenTrace.*")
foreach(side native wasm)
  if(side STREQUAL "native")
    set(command "${NATIVE}" ${filter})
  else()
    set(command "${NODE}" "${WASM}" ${filter})
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "QUINDARO_TRACE_FILE=${WORK}/${side}.txt" ${command}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the ${side} golden trace failed (${status}):\n${output}")
  endif()
  file(SIZE "${WORK}/${side}.txt" size)
  message(STATUS "${side}: ${size} bytes of trace")
  if(size EQUAL 0)
    message(FATAL_ERROR "the ${side} golden trace wrote nothing")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/native.txt" "${WORK}/wasm.txt"
  RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "the traces differ: diff ${WORK}/native.txt ${WORK}/wasm.txt")
endif()
file(REMOVE "${WORK}/native.txt" "${WORK}/wasm.txt")
message(STATUS "the traces are the same byte for byte")

# Runs one script case on the echo program: cmake -DPROGRAM=... -DCASE=dir/name -DWORK=dir -P
file(MAKE_DIRECTORY ${WORK})
file(READ ${CASE}.status expected_status)
string(STRIP "${expected_status}" expected_status)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env NOTEWRIGHT_DRIVE=${CASE}.script --unset=NOTEWRIGHT_DRIVE_OUT
          NOTEWRIGHT_MIDI_OUT=none ${PROGRAM}
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors)
if(NOT status STREQUAL expected_status)
  message(FATAL_ERROR "exit status ${status}, expected ${expected_status}\nstderr:\n${errors}")
endif()
if(EXISTS ${CASE}.expected)
  file(READ ${CASE}.expected expected_output)
  if(NOT output STREQUAL expected_output)
    get_filename_component(name ${CASE} NAME)
    file(WRITE ${WORK}/${name}.actual "${output}")
    message(FATAL_ERROR "standard output differs from ${CASE}.expected:\n"
                        "diff ${CASE}.expected ${WORK}/${name}.actual\n${output}")
  endif()
endif()
if(EXISTS ${CASE}.stderr)
  file(READ ${CASE}.stderr pattern)
  string(STRIP "${pattern}" pattern)
  if(NOT errors MATCHES "${pattern}")
    message(FATAL_ERROR "standard error does not match '${pattern}':\n${errors}")
  endif()
endif()

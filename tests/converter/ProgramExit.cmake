# Runs the converter without -mode: one error line on standard output, status 0.
# A Windows build runs under its emulator (Wine) and ends its lines with CR LF.
execute_process(COMMAND ${EMULATOR} ${PROGRAM} -in x.xls RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
string(REPLACE "\r\n" "\n" output "${output}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "exit status ${status}, expected 0")
endif()
if(NOT output STREQUAL "GREŠKA Obavezan je odabir nacina rada pomocu zastavice -mode\n")
  message(FATAL_ERROR "unexpected output: [${output}]")
endif()
if(NOT errors STREQUAL "")
  message(FATAL_ERROR "unexpected standard error: [${errors}]")
endif()

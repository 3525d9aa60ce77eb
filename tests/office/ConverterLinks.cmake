cmake_minimum_required(VERSION 3.25)
# PROGRAM: vetrano_convert; MODULE: its LibreOffice module.
find_program(READELF readelf REQUIRED)
find_program(NM nm REQUIRED)

execute_process(COMMAND ${READELF} -d ${PROGRAM} OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "\\((NEEDED|RPATH|RUNPATH)\\)[^\n]*" entries "${dynamic}")
if(NOT entries MATCHES "NEEDED.*libc\\.so")
  message(FATAL_ERROR "no dynamic section read from ${PROGRAM}:\n${dynamic}")
endif()
foreach(entry IN LISTS entries)
  if(entry MATCHES "uno_|libreoffice")
    message(FATAL_ERROR "${PROGRAM} still names LibreOffice: ${entry}")
  endif()
endforeach()

execute_process(COMMAND ${READELF} -d ${MODULE} OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
if(NOT dynamic MATCHES "NEEDED[^\n]*libuno_cppu")
  message(FATAL_ERROR "${MODULE} does not link UNO:\n${dynamic}")
endif()

# Symbols of the converter's own namespace (mangled "7vetrano").
function(converter_symbols file options out)
  execute_process(COMMAND ${NM} -D ${options} ${file} OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "[^\n]*7vetrano[^\n]*" lines "${listing}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

converter_symbols(${PROGRAM} --defined-only exported)
set(exported_names)
foreach(line IN LISTS exported)
  string(REGEX REPLACE ".* " "" name "${line}")
  list(APPEND exported_names "${name}")
endforeach()

converter_symbols(${MODULE} --undefined-only taken)
if(NOT taken MATCHES "GuardedProcess" OR NOT taken MATCHES "InterruptsBlocked")
  message(FATAL_ERROR "${MODULE} does not take the guarded process and the interrupt cleanup from the converter")
endif()
foreach(line IN LISTS taken)
  string(REGEX REPLACE ".* " "" name "${line}")
  if(NOT name IN_LIST exported_names)
    message(FATAL_ERROR "${MODULE} needs ${name}, which ${PROGRAM} does not export")
  endif()
endforeach()

# Only inline functions and type information may come with the module (weak,
# taken from the converter where it has them); code or data of its own in the
# base layer would be a second interrupt registry.
converter_symbols(${MODULE} --defined-only brought)
foreach(line IN LISTS brought)
  if(line MATCHES " [TDBR] " AND line MATCHES "N7vetrano4base")
    message(FATAL_ERROR "${MODULE} has its own ${line}")
  endif()
endforeach()

# The library exports exactly the eleven functions of its C interface, nothing else.
#   cmake -DLIB=<libPeloxComm.so> -DNM=<nm> -P CheckExports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${LIB} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIB}")
endif()
string(REGEX MATCHALL "[^ \n]+ [A-Za-z] [^\n]+" lines "${out}")
set(names "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[^ ]+ [A-Za-z] " "" name "${line}")
  list(APPEND names "${name}")
endforeach()
list(SORT names)
set(expected ClosePComm ConfigPComm ConfigPCommParity CreatePPort DeletePPort GetPCommStatus
    IsPortAvailable OpenPComm ReadPComm ReadWritePComm SetCommType)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "exports differ:\n  got      ${names}\n  expected ${expected}")
endif()
message(STATUS "exports: ${names}")

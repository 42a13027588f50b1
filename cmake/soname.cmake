# SPDX-License-Identifier: GPL-3.0-or-later
# soname_of(LIBRARY VAR): sets VAR to the name the dynamic linker knows LIBRARY by.
function(soname_of library var)
  execute_process(COMMAND objdump -p ${library} OUTPUT_VARIABLE headers)
  if(NOT headers MATCHES "SONAME +([^ \n]+)")
    message(FATAL_ERROR "cannot read the SONAME of ${library}")
  endif()
  set(${var} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

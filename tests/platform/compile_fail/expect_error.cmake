# cmake -DCOMPILER=... -DSOURCE=... -DINCLUDE=... -DDEFINE=... -DERROR=... -P expect_error.cmake
# The source must compile as it stands and must fail, with ERROR in the compiler's message,
# once DEFINE is set: the first build shows that the failure is the one the test is about.
foreach(var COMPILER SOURCE INCLUDE DEFINE ERROR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "expect_error.cmake: ${var} not given")
  endif()
endforeach()
set(compile ${COMPILER} -std=c++20 -fsyntax-only -I${INCLUDE} ${SOURCE})

execute_process(COMMAND ${compile} RESULT_VARIABLE plain OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT plain EQUAL 0)
  message(FATAL_ERROR "${SOURCE} does not compile even without ${DEFINE}:\n${out}")
endif()

execute_process(COMMAND ${compile} -D${DEFINE} RESULT_VARIABLE misused OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(misused EQUAL 0)
  message(FATAL_ERROR "${SOURCE} compiles with ${DEFINE}; it must not")
endif()
if(NOT out MATCHES "${ERROR}")
  message(FATAL_ERROR "${SOURCE} with ${DEFINE} fails, but not with \"${ERROR}\":\n${out}")
endif()
message(STATUS "${SOURCE} with ${DEFINE} fails as it should")

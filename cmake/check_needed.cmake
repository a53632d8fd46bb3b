# cmake -DBINARY=file -DREADELF=readelf [-DC_LIBRARY_ONLY=ON] -P check_needed.cmake
# Fails when BINARY needs a shared library other than the C library, libm, the dynamic loader
# or one of the package's own libraries: a C++ runtime among them would slow every start. With
# C_LIBRARY_ONLY, BINARY may need the C library and the dynamic loader only.

execute_process(COMMAND "${READELF}" -d "${BINARY}" OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${READELF} failed on ${BINARY}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]]*\\]" entries "${out}")
set(allowed "libc\\.so\\.6|libm\\.so\\.6|ld-linux[-a-z0-9_.]*\\.so\\.[0-9]+|libquill(core|pat|msg)\\.so\\.1")
if(C_LIBRARY_ONLY)
  set(allowed "libc\\.so\\.6|ld-linux[-a-z0-9_.]*\\.so\\.[0-9]+")
endif()
if(NOT entries)
  message(FATAL_ERROR "${BINARY} has no NEEDED entries: is it a dynamic program?")
endif()
set(bad)
foreach(entry IN LISTS entries)
  string(REGEX REPLACE ".*\\[(.*)\\]" "\\1" lib "${entry}")
  message(STATUS "NEEDED ${lib}")
  if(NOT lib MATCHES "^(${allowed})$")
    list(APPEND bad "${lib}")
  endif()
endforeach()
if(bad)
  message(FATAL_ERROR "${BINARY} needs libraries it should not: ${bad}")
endif()

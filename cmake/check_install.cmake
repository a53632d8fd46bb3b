# cmake -DBUILD=dir -DPREFIX=dir -DPKG_CONFIG=pkg-config -P check_install.cmake
# Installs the build tree BUILD into PREFIX, a place its configuration never heard of, and fails
# unless pkg-config then leads a consumer to the installed header and library of quillcore.

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                OUTPUT_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install into ${PREFIX} failed")
endif()

set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_LIBDIR} "${PREFIX}/lib/pkgconfig")
foreach(variable includedir libdir)
  execute_process(COMMAND "${PKG_CONFIG}" --variable=${variable} quillcore
                  OUTPUT_VARIABLE ${variable} OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pkg-config finds no quillcore under ${PREFIX}")
  endif()
endforeach()
if(NOT EXISTS "${includedir}/quillcore.h" OR NOT EXISTS "${libdir}/libquillcore.so")
  message(FATAL_ERROR "pkg-config points at ${includedir} and ${libdir}, "
                      "which hold no installed quillcore")
endif()

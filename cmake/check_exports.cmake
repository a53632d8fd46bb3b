# cmake -DLIBRARY=lib.so -DEXPORTS=exports.txt -DNM=nm [-DMUTATE=add|drop] -P check_exports.cmake
# Fails unless the defined dynamic symbols of LIBRARY (demangled, without parameter lists) are
# exactly the names listed in EXPORTS. An exports line holds a name, optionally followed by an
# ordinal ("@12"); "#" starts a comment. MUTATE adds a name the library lacks or drops a listed
# one, so that a test can show the comparison catches both.

include(${CMAKE_CURRENT_LIST_DIR}/exports_list.cmake)
quill_read_exports("${EXPORTS}" listed)

if(MUTATE STREQUAL "add")
  list(APPEND listed "quill_symbol_that_no_library_defines")
elseif(MUTATE STREQUAL "drop")
  list(POP_FRONT listed)
endif()

execute_process(COMMAND "${NM}" -D -C --defined-only "${LIBRARY}"
                OUTPUT_VARIABLE nm_out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" nm_lines "${nm_out}")
set(exported)
foreach(line IN LISTS nm_lines)
  # "<address> <type> <name>"; the sanitizer runtimes and the linker add no names of ours.
  if(NOT line MATCHES "^[0-9a-fA-F]+ [A-Za-z] (.+)$")
    continue()
  endif()
  set(name "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "\\(.*$" "" name "${name}")
  if(name MATCHES "^_(init|fini|edata|end|_bss_start)$" OR name MATCHES "^__bss_start$"
     OR name MATCHES "^_edata$" OR name MATCHES "^_end$")
    continue()
  endif()
  # AddressSanitizer gives each exported variable an ODR indicator beside it.
  if(name MATCHES "^__odr_asan[._]")
    continue()
  endif()
  list(APPEND exported "${name}")
endforeach()
list(REMOVE_DUPLICATES exported)
list(SORT exported)

set(missing ${listed})
list(REMOVE_ITEM missing ${exported})
set(unlisted ${exported})
list(REMOVE_ITEM unlisted ${listed})
if(missing OR unlisted)
  list(JOIN missing "\n  " m)
  list(JOIN unlisted "\n  " u)
  message(FATAL_ERROR "exports of ${LIBRARY} differ from ${EXPORTS}\n"
                      "listed but not exported:\n  ${m}\nexported but not listed:\n  ${u}")
endif()

# cmake -DGROFF=groff -DPAGES=page;page... -P check_pages_render.cmake
# Fails unless groff renders every page with all warnings on (-ww) and says nothing at all.
cmake_policy(VERSION 3.25)
if(NOT GROFF)
  message("groff is not installed: the pages cannot be rendered here")
  cmake_language(EXIT 77)
endif()
foreach(page IN LISTS PAGES)
  execute_process(COMMAND ${GROFF} -ww -z -man ${page} RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
    message(FATAL_ERROR "groff -ww -z -man ${page} (status ${status}):\n${out}${err}")
  endif()
endforeach()

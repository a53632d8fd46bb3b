# quill_render_page(PAGE OUT): the text of a manual page as groff renders it for a terminal,
# without highlighting. Without groff the calling check is skipped (status 77).
function(quill_render_page page out)
  if(NOT GROFF)
    message("groff is not installed: the page cannot be rendered here")
    cmake_language(EXIT 77)
  endif()
  execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou ${page} OUTPUT_VARIABLE text
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "groff cannot render ${page}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

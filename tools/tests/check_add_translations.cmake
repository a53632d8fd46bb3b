# Builds a project whose only content is quill_add_translations(fixture translations) over two
# languages, then checks: both catalogues are in share/locale/LANG/LC_MESSAGES, a changed text is
# recompiled by the next build, and installing puts them under share/locale.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/source/translations)
file(WRITE ${WORK}/source/CMakeLists.txt "
cmake_minimum_required(VERSION 3.25)
project(fixture LANGUAGES NONE)
add_executable(quillkit::quill-catalogue IMPORTED)
set_target_properties(quillkit::quill-catalogue PROPERTIES IMPORTED_LOCATION [[${COMPILER}]])
include([[${MODULE}]])
quill_add_translations(fixture translations)
")
file(WRITE ${WORK}/source/translations/de.trn "message \"yes\"\ntranslation \"ja\"\n")
file(WRITE ${WORK}/source/translations/pt_BR.trn "message \"yes\"\ntranslation \"sim\"\n")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed:\n${out}")
  endif()
endfunction()

function(expect_catalogue file text)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} was not made")
  endif()
  file(READ ${file} contents HEX)
  string(HEX "${text}" wanted)
  string(FIND "${contents}" "${wanted}00" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${file} does not hold the translation ${text}")
  endif()
endfunction()

run(${CMAKE_COMMAND} -S ${WORK}/source -B ${WORK}/build -G ${GENERATOR}
    -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_INSTALL_PREFIX=${WORK}/prefix)
run(${CMAKE_COMMAND} --build ${WORK}/build)
expect_catalogue(${WORK}/build/share/locale/de/LC_MESSAGES/fixture.mo ja)
expect_catalogue(${WORK}/build/share/locale/pt_BR/LC_MESSAGES/fixture.mo sim)

file(WRITE ${WORK}/source/translations/de.trn "message \"yes\"\ntranslation \"jawohl\"\n")
# The text may be rewritten within the file system's clock tick of the first build. Ninja
# compares a custom command's inputs with the time its log kept for the output (restat), so
# ageing the catalogue is not enough: the text is also dated a few seconds ahead.
run(touch -d @1 ${WORK}/build/share/locale/de/LC_MESSAGES/fixture.mo)
string(TIMESTAMP now "%s" UTC)
math(EXPR ahead "${now} + 5")
run(touch -d @${ahead} ${WORK}/source/translations/de.trn)
run(${CMAKE_COMMAND} --build ${WORK}/build)
expect_catalogue(${WORK}/build/share/locale/de/LC_MESSAGES/fixture.mo jawohl)

run(${CMAKE_COMMAND} --install ${WORK}/build)
expect_catalogue(${WORK}/prefix/share/locale/de/LC_MESSAGES/fixture.mo jawohl)
expect_catalogue(${WORK}/prefix/share/locale/pt_BR/LC_MESSAGES/fixture.mo sim)

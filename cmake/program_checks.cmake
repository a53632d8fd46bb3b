# quill_check_program(BINDIR LOCALEDIR): the installed or unpacked program runs from BINDIR
# and translates its messages from the catalogues
# in LOCALEDIR, named by FERRINLOCALEDIR or found by itself as its tree's share/locale.
function(quill_check_program bindir localedir)
  quill_run(COMMAND ${bindir}/test --version OUTPUT out)
  quill_expect_equal("test --version" "${out}" "test (Ferrin quillkit) 1.0.0\n")
  # A "[" cannot travel through an argument list, so the link is run directly.
  execute_process(COMMAND "${bindir}/[" 1 -eq 1 RESULT_VARIABLE status)
  quill_expect_equal("the status of [ 1 -eq 1 run by its path" "${status}" "0")
  quill_run(COMMAND ${bindir}/test 1 -eq x EXPECT_STATUS 1
            ENV FERRINLOCALEDIR=${localedir} LANGUAGE=de ERROR err)
  quill_expect_equal("a translated message" "${err}"
                     "${bindir}/test: Ganzzahl erwartet nach -eq\n")
  # Without FERRINLOCALEDIR the program takes the catalogues of its own tree.
  quill_run(COMMAND ${bindir}/test 1 -eq x EXPECT_STATUS 1
            ENV --unset=FERRINLOCALEDIR LANGUAGE=de ERROR err)
  quill_expect_equal("a message translated from the tree's own catalogues" "${err}"
                     "${bindir}/test: Ganzzahl erwartet nach -eq\n")
endfunction()

# Functions shared by the install and archive checks: they build and run outside programs
# against an installed (or unpacked) tree, the way the package's users do.

# quill_run(COMMAND... [ENV var=value...] [EXPECT_STATUS n] [OUTPUT var] [ERROR var]): runs a
# command and fails the check unless it ends with the status expected (0 by default).
function(quill_run)
  cmake_parse_arguments(arg "" "EXPECT_STATUS;OUTPUT;ERROR" "COMMAND;ENV" ${ARGN})
  if(NOT DEFINED arg_EXPECT_STATUS)
    set(arg_EXPECT_STATUS 0)
  endif()
  set(command ${arg_COMMAND})
  if(arg_ENV)
    set(command ${CMAKE_COMMAND} -E env ${arg_ENV} ${arg_COMMAND})
  endif()
  execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT "${status}" STREQUAL "${arg_EXPECT_STATUS}")
    list(JOIN command " " shown)
    message(FATAL_ERROR "${shown}\nended with ${status}, not ${arg_EXPECT_STATUS}\n"
                        "stdout:\n${out}\nstderr:\n${err}")
  endif()
  if(arg_OUTPUT)
    set(${arg_OUTPUT} "${out}" PARENT_SCOPE)
  endif()
  if(arg_ERROR)
    set(${arg_ERROR} "${err}" PARENT_SCOPE)
  endif()
endfunction()

function(quill_expect_equal what actual expected)
  if(NOT "${actual}" STREQUAL "${expected}")
    message(FATAL_ERROR "${what}:\n  got      [${actual}]\n  expected [${expected}]")
  endif()
endfunction()

# The outputs of the consumer programs of cmake/consumer.
set(quill_core_output "uses_quillcore (quillkit) 1.0\n")
set(quill_pat_output "compiled 0 groups; Unmatched [ or [^\n")

# quill_check_pkg_config(PCDIR WORK CXX FLAGS): compiles each consumer program with the flags
# that pkg-config gives from the files in PCDIR alone, and runs it.
function(quill_check_pkg_config pcdir work cxx flags)
  set(ENV{PKG_CONFIG_PATH} "")
  set(ENV{PKG_CONFIG_LIBDIR} "${pcdir}")
  set(consumer ${CMAKE_CURRENT_LIST_DIR}/consumer)
  file(MAKE_DIRECTORY ${work})
  foreach(library quillcore quillpat quillmsg)
    quill_run(COMMAND ${PKG_CONFIG} --cflags --libs ${library} OUTPUT pc_flags)
    quill_run(COMMAND ${PKG_CONFIG} --variable=libdir ${library} OUTPUT libdir)
    string(STRIP "${pc_flags}" pc_flags)
    string(STRIP "${libdir}" libdir)
    separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
    separate_arguments(extra UNIX_COMMAND "${flags}")
    quill_run(COMMAND ${cxx} -std=c++20 -Wall -Wextra -Werror ${extra}
                      ${consumer}/uses_${library}.cc ${pc_flags} -Wl,-rpath,${libdir}
                      -o ${work}/uses_${library})
  endforeach()
  quill_run(COMMAND ${work}/uses_quillcore --version OUTPUT out)
  quill_expect_equal("uses_quillcore --version, built with pkg-config" "${out}" "${quill_core_output}")
  quill_run(COMMAND ${work}/uses_quillpat OUTPUT out)
  quill_expect_equal("uses_quillpat, built with pkg-config" "${out}" "${quill_pat_output}")
  quill_run(COMMAND ${work}/uses_quillmsg ENV LANGUAGE=de OUTPUT out)
  quill_expect_equal("uses_quillmsg without catalogues" "${out}" "Hello\n")
endfunction()

# quill_check_cmake_package(CONFIG_DIR WORK CXX FLAGS GENERATOR MAKE_PROGRAM): builds and
# installs cmake/consumer against find_package(quillkit) from the package files in CONFIG_DIR, runs its programs (the German
# greeting comes from the catalogue that quill_add_translations compiled), and checks that a
# component the package lacks fails a REQUIRED find_package.
function(quill_check_cmake_package config_dir work cxx flags generator make_program)
  file(REMOVE_RECURSE ${work})
  set(configure ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/consumer -G ${generator}
      -DCMAKE_MAKE_PROGRAM=${make_program} -DCMAKE_CXX_COMPILER=${cxx}
      "-DCMAKE_CXX_FLAGS=${flags}" "-DCMAKE_EXE_LINKER_FLAGS=${flags}"
      -Dquillkit_DIR=${config_dir} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
      -DCMAKE_INSTALL_RPATH_USE_LINK_PATH=ON)
  quill_run(COMMAND ${configure} -B ${work}/build -DCMAKE_INSTALL_PREFIX=${work}/prefix)
  quill_run(COMMAND ${CMAKE_COMMAND} --build ${work}/build)
  quill_run(COMMAND ${CMAKE_COMMAND} --install ${work}/build)
  set(bin ${work}/prefix/bin)
  quill_run(COMMAND ${bin}/uses_quillcore --version OUTPUT out)
  quill_expect_equal("uses_quillcore --version, built with CMake" "${out}" "${quill_core_output}")
  quill_run(COMMAND ${bin}/uses_quillpat OUTPUT out)
  quill_expect_equal("uses_quillpat, built with CMake" "${out}" "${quill_pat_output}")
  quill_run(COMMAND ${bin}/uses_quillmsg
            ENV FERRINLOCALEDIR=${work}/prefix/share/locale LANGUAGE=de OUTPUT out)
  quill_expect_equal("uses_quillmsg with its German catalogue" "${out}" "Hallo\n")

  quill_run(COMMAND ${configure} -B ${work}/wrong-component -DQUILLKIT_COMPONENT=core
            EXPECT_STATUS 1 OUTPUT out ERROR err)
  if(NOT "${out}${err}" MATCHES "quillkit has no component core")
    message(FATAL_ERROR "an unknown component was not refused as such:\n${out}${err}")
  endif()
endfunction()

# quill_check_examples(CONFIG_DIR SOURCE WORK CXX FLAGS GENERATOR MAKE_PROGRAM): the examples/
# folder of SOURCE builds on its own against the package files in CONFIG_DIR, as its README
# shows, and each example runs from there.
function(quill_check_examples config_dir source work cxx flags generator make_program)
  file(REMOVE_RECURSE ${work})
  quill_run(COMMAND ${CMAKE_COMMAND} -S ${source}/examples -B ${work} -G ${generator}
            -DCMAKE_MAKE_PROGRAM=${make_program} -DCMAKE_CXX_COMPILER=${cxx}
            "-DCMAKE_CXX_FLAGS=${flags}" "-DCMAKE_EXE_LINKER_FLAGS=${flags}"
            -Dquillkit_DIR=${config_dir} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
  quill_run(COMMAND ${CMAKE_COMMAND} --build ${work})
  quill_run(COMMAND ${work}/repeat -n 2 -u hi OUTPUT out)
  quill_expect_equal("the example repeat, built on its own" "${out}" "HI\nHI\n")
  quill_run(COMMAND ${work}/hello ENV LANGUAGE=de OUTPUT out)
  quill_expect_equal("the example hello in German, built on its own" "${out}"
                     "Hallo, Welt!\nEinen schönen Tag noch.\n")
  file(WRITE ${work}/lines.txt "an owl\na cat\nan Owl\n")
  quill_run(COMMAND ${work}/qgrep -c -i owl ${work}/lines.txt OUTPUT out)
  quill_expect_equal("the example qgrep, built on its own" "${out}" "2\n")
endfunction()

# quill_check_package_files(LIBDIR READELF): what the package's files promise their users: no
# empty pkg-config field, each CMake target with one include directory and C++20 as an
# interface feature, and a run path only where a library links another of the package's.
function(quill_check_package_files libdir readelf)
  foreach(library quillcore quillpat quillmsg)
    file(STRINGS ${libdir}/pkgconfig/${library}.pc empty_fields REGEX "^[A-Za-z.]+:[ \t]*$")
    if(empty_fields)
      message(FATAL_ERROR "${library}.pc has empty fields: ${empty_fields}")
    endif()
  endforeach()
  file(READ ${libdir}/cmake/quillkit/quillkitTargets.cmake targets)
  string(REGEX MATCHALL "INTERFACE_INCLUDE_DIRECTORIES \"[^\"]*\"" includes "${targets}")
  string(REGEX MATCHALL "INTERFACE_COMPILE_FEATURES \"cxx_std_20\"" features "${targets}")
  list(LENGTH includes include_count)
  list(LENGTH features feature_count)
  if(NOT include_count EQUAL 3 OR NOT feature_count EQUAL 3 OR includes MATCHES "\\\\;|;[^I]")
    message(FATAL_ERROR "the targets should each have one include directory and cxx_std_20:\n"
                        "${includes}\n${features}")
  endif()
  foreach(pair quillcore=\\[\\$ORIGIN\\] quillpat= quillmsg=)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 library)
    list(GET pair 1 wanted)
    execute_process(COMMAND ${readelf} -d ${libdir}/lib${library}.so.1 OUTPUT_VARIABLE dynamic)
    string(REGEX MATCH "(RUNPATH|RPATH)[^\n]*" run_path "${dynamic}")
    if(wanted STREQUAL "" AND NOT run_path STREQUAL "")
      message(FATAL_ERROR "lib${library} needs no run path but has ${run_path}")
    elseif(NOT wanted STREQUAL "" AND NOT run_path MATCHES "${wanted}")
      message(FATAL_ERROR "lib${library} should have the run path $ORIGIN: ${run_path}")
    endif()
  endforeach()
endfunction()

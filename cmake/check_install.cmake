# cmake -DLAYOUT=relative|absolute|absolute-libdir -DSOURCE=dir -DBUILD=dir -DWORK=dir -DPKG_CONFIG=pkg-config
#       -DCXX=c++ -DCC=cc -DGENERATOR=Ninja -DMAKE_PROGRAM=ninja -DREADELF=readelf [-DFLAGS=...]
#       [-DBINDIR= -DLIBDIR= -DINCLUDEDIR= -DLOCALEDIR=] -P check_install.cmake
# Installs the package into WORK/prefix, a place its configuration never heard of, and checks
# it as its users meet it: the install manifest lists exactly the files installed, the program
# runs from there under both names and finds its libraries and catalogues, and outside programs
# build and run against each library with pkg-config and with find_package(quillkit).
# relative: installs the configured build tree BUILD with --prefix, under its relative install
# directories (passed as BINDIR...). absolute: configures SOURCE afresh in WORK/build with
# absolute install directories, as packaging systems pass them, builds and installs that;
# absolute-libdir does the same with only the library directory absolute.
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/consumer_checks.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/run_path_checks.cmake)

file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)
if(LAYOUT MATCHES "^absolute")
  set(BINDIR ${prefix}/programs)
  set(LIBDIR ${prefix}/lib64)
  set(INCLUDEDIR ${prefix}/headers)
  set(LOCALEDIR share/locale)
  if(LAYOUT STREQUAL "absolute-libdir")
    set(BINDIR bin)
    set(INCLUDEDIR include)
  endif()
  set(BUILD ${WORK}/build)
  quill_run(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BUILD} -G ${GENERATOR}
            -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_CXX_COMPILER=${CXX}
            -DCMAKE_C_COMPILER=${CC} -DCMAKE_BUILD_TYPE=Release
            -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
            -DCMAKE_INSTALL_PREFIX=${prefix} -DCMAKE_INSTALL_BINDIR=${BINDIR}
            -DCMAKE_INSTALL_LIBDIR=${LIBDIR} -DCMAKE_INSTALL_INCLUDEDIR=${INCLUDEDIR})
  quill_run(COMMAND ${CMAKE_COMMAND} --build ${BUILD})
  quill_run(COMMAND ${CMAKE_COMMAND} --install ${BUILD})
  set(FLAGS "")
  foreach(dir BINDIR INCLUDEDIR)
    if(NOT IS_ABSOLUTE "${${dir}}")
      set(${dir} ${prefix}/${${dir}})
    endif()
  endforeach()
else()
  quill_run(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})
  foreach(dir BINDIR LIBDIR INCLUDEDIR LOCALEDIR)
    set(${dir} ${prefix}/${${dir}})
  endforeach()
endif()
if(NOT IS_ABSOLUTE "${LOCALEDIR}")
  set(LOCALEDIR ${prefix}/${LOCALEDIR})
endif()

# The manifest against the tree: every file and link installed, nothing more, nothing less.
# A "[" inside a list element would hold the list together, so it is compared as "<bracket>".
file(READ ${BUILD}/install_manifest.txt listed)
string(STRIP "${listed}" listed)
string(REPLACE "\n" ";" listed "${listed}")
file(GLOB_RECURSE found LIST_DIRECTORIES false ${prefix}/*)
string(REPLACE "[" "<bracket>" listed "${listed}")
string(REPLACE "[" "<bracket>" found "${found}")
list(SORT listed)
list(SORT found)
if(NOT listed STREQUAL found)
  set(missing ${listed})
  list(REMOVE_ITEM missing ${found})
  set(unlisted ${found})
  list(REMOVE_ITEM unlisted ${listed})
  message(FATAL_ERROR "the install manifest differs from the installed files\n"
                      "listed, not installed: ${missing}\ninstalled, not listed: ${unlisted}")
endif()
foreach(file ${BINDIR}/test ${BINDIR}/quill-catalogue ${INCLUDEDIR}/quillcore.h
             ${LIBDIR}/libquillcore.so.1 ${LIBDIR}/pkgconfig/quillpat.pc
             ${LOCALEDIR}/de/LC_MESSAGES/quillkit.mo ${LIBDIR}/cmake/quillkit/quillkitConfig.cmake)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} was not installed")
  endif()
endforeach()
file(READ_SYMLINK ${BINDIR}/[ bracket)
quill_expect_equal("the link bin/[" "${bracket}" "test")

include(${CMAKE_CURRENT_LIST_DIR}/program_checks.cmake)
quill_check_program(${BINDIR} ${LOCALEDIR})
quill_check_package_files(${LIBDIR} ${READELF})
quill_check_run_paths(${prefix} ${READELF})
if(LAYOUT MATCHES "^absolute")
  quill_check_run_paths(${BUILD} ${READELF})
endif()
quill_check_pkg_config(${LIBDIR}/pkgconfig ${WORK}/pkg-config "${CXX}" "${FLAGS}")
quill_check_cmake_package(${LIBDIR}/cmake/quillkit ${WORK}/cmake-package "${CXX}" "${FLAGS}" ${GENERATOR}
                          ${MAKE_PROGRAM})
quill_check_examples(${LIBDIR}/cmake/quillkit ${SOURCE} ${WORK}/examples "${CXX}" "${FLAGS}"
                     ${GENERATOR} ${MAKE_PROGRAM})

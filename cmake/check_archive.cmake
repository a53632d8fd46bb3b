# cmake -DBUILD=dir -DWORK=dir -DCPACK=cpack -DREADELF=readelf -DPKG_CONFIG=pkg-config -DCXX=c++
#       -DGENERATOR=Ninja -DMAKE_PROGRAM=ninja -DBINDIR=bin -DLIBDIR=lib -DLOCALEDIR=share/locale
#       [-DFLAGS=...] -P check_archive.cmake
# Makes the binary archive of BUILD with `cpack -G TGZ`, unpacks it into a fresh directory far
# from the build, and checks that it works there: the program runs and translates, its run path
# is relative to itself, and outside programs build against the unpacked libraries with
# pkg-config and with find_package(quillkit).
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/consumer_checks.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/run_path_checks.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/program_checks.cmake)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/packages ${WORK}/elsewhere/unpacked)
quill_run(COMMAND ${CPACK} -G TGZ -B ${WORK}/packages --config ${BUILD}/CPackConfig.cmake)
file(GLOB archives ${WORK}/packages/quillkit-*-Linux-*.tar.gz)
list(LENGTH archives count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} archives: ${archives}")
endif()
file(ARCHIVE_EXTRACT INPUT ${archives} DESTINATION ${WORK}/elsewhere/unpacked)
file(GLOB root ${WORK}/elsewhere/unpacked/quillkit-*)
if(NOT IS_DIRECTORY "${root}")
  message(FATAL_ERROR "the archive has no top directory quillkit-*: ${root}")
endif()
message(STATUS "unpacked into ${root}")

file(RELATIVE_PATH up /${BINDIR} /${LIBDIR})
string(REPLACE "." "\\." up "${up}")
execute_process(COMMAND ${READELF} -d ${root}/${BINDIR}/test OUTPUT_VARIABLE dynamic)
if(NOT dynamic MATCHES "RUNPATH[^\n]*\\[\\$ORIGIN/${up}\\]")
  message(FATAL_ERROR "the unpacked program's run path is not relative to it:\n${dynamic}")
endif()
quill_check_program(${root}/${BINDIR} ${root}/${LOCALEDIR})
quill_check_package_files(${root}/${LIBDIR} ${READELF})
quill_check_run_paths(${root} ${READELF})
quill_check_pkg_config(${root}/${LIBDIR}/pkgconfig ${WORK}/pkg-config "${CXX}" "${FLAGS}")
quill_check_cmake_package(${root}/${LIBDIR}/cmake/quillkit ${WORK}/cmake-package "${CXX}" "${FLAGS}"
                          ${GENERATOR} ${MAKE_PROGRAM})

# cmake -DBUILD=dir -DWORK=dir -DCPACK=cpack -DREADELF=readelf -DPKG_CONFIG=pkg-config -DCXX=c++
#       -DGENERATOR=Ninja -DMAKE_PROGRAM=ninja -DBINDIR=bin -DLIBDIR=lib -DLOCALEDIR=share/locale
#       [-DFLAGS=...] -P check_archive.cmake
# Makes the binary archive of BUILD with `cpack -G TGZ`, unpacks it into a fresh directory far
# from the build, and checks that it works there: the program runs and translates, it loads
# none of the package's libraries (so it needs no run path), and outside programs build against the unpacked libraries with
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

# The program carries the package's code it needs, so nothing ties it to a place; the
# libraries' own run paths are checked with the package files.
execute_process(COMMAND ${READELF} -d ${root}/${BINDIR}/test OUTPUT_VARIABLE dynamic)
if(dynamic MATCHES "(RUNPATH|RPATH)[^\n]*" OR dynamic MATCHES "libquill")
  message(FATAL_ERROR "the unpacked program should load no library of the package:\n${dynamic}")
endif()
quill_check_program(${root}/${BINDIR} ${root}/${LOCALEDIR})
quill_check_package_files(${root}/${LIBDIR} ${READELF})
quill_check_run_paths(${root} ${READELF})
quill_check_pkg_config(${root}/${LIBDIR}/pkgconfig ${WORK}/pkg-config "${CXX}" "${FLAGS}")
quill_check_cmake_package(${root}/${LIBDIR}/cmake/quillkit ${WORK}/cmake-package "${CXX}" "${FLAGS}"
                          ${GENERATOR} ${MAKE_PROGRAM})

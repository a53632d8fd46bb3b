# cmake -DROOT=dir -DREADELF=readelf [-DPLANT=run-path -DWORK=dir] -P check_run_paths.cmake
# Checks the run paths of every ELF file under ROOT, but for the trees that the install and
# archive checks make there and check themselves. With PLANT, checks instead a copy of
# ROOT/bin/test in WORK whose run path is set to PLANT, to show that the check refuses it.
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/run_path_checks.cmake)
if(DEFINED PLANT)
  file(REMOVE_RECURSE ${WORK})
  file(COPY ${ROOT}/bin/test DESTINATION ${WORK})
  file(RPATH_SET FILE ${WORK}/test NEW_RPATH "${PLANT}")
  set(ROOT ${WORK})
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)
quill_check_run_paths(${ROOT} ${READELF} EXCLUDE install-check archive-check run-path-check)

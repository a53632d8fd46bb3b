# The CMake package config: find_package(quillkit [COMPONENTS quillcore quillpat quillmsg]) gives
# the targets quillkit::quillcore, quillkit::quillpat and quillkit::quillmsg of the installed
# libraries, the catalogue compiler quillkit::quill-catalogue and quill_add_translations.
include(CMakePackageConfigHelpers)
set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/quillkit)
install(EXPORT quillkitTargets NAMESPACE quillkit:: DESTINATION ${config_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/quillkitConfig.cmake.in
  ${PROJECT_BINARY_DIR}/quillkitConfig.cmake INSTALL_DESTINATION ${config_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/quillkitConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/quillkitConfig.cmake
              ${PROJECT_BINARY_DIR}/quillkitConfigVersion.cmake
              ${PROJECT_SOURCE_DIR}/cmake/QuillTranslations.cmake
        DESTINATION ${config_dir})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The installed tree must serve its consumers wherever `cmake --install --prefix` puts it, and
# a tree configured with absolute install directories must work as well.
find_program(QUILL_PKG_CONFIG NAMES pkg-config pkgconf)
if(GTest_FOUND AND QUILL_PKG_CONFIG)
  set(consumer_flags "")
  if(QUILL_SANITIZE)
    set(consumer_flags "-fsanitize=address,undefined")
  endif()
  set(install_check_arguments -DSOURCE=${PROJECT_SOURCE_DIR} -DBUILD=${PROJECT_BINARY_DIR}
      -DPKG_CONFIG=${QUILL_PKG_CONFIG} -DCXX=${CMAKE_CXX_COMPILER} -DCC=${CMAKE_C_COMPILER}
      -DGENERATOR=${CMAKE_GENERATOR} -DMAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
      -DREADELF=${CMAKE_READELF} "-DFLAGS=${consumer_flags}")
  add_test(NAME quillkit.install.relative-directories
    COMMAND ${CMAKE_COMMAND} -DLAYOUT=relative ${install_check_arguments}
            -DWORK=${PROJECT_BINARY_DIR}/install-check/relative
            -DBINDIR=${CMAKE_INSTALL_BINDIR} -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
            -DINCLUDEDIR=${CMAKE_INSTALL_INCLUDEDIR} -DLOCALEDIR=${CMAKE_INSTALL_LOCALEDIR}
            -P ${PROJECT_SOURCE_DIR}/cmake/check_install.cmake)
  foreach(layout absolute absolute-libdir)
    add_test(NAME quillkit.install.${layout}-directories
      COMMAND ${CMAKE_COMMAND} -DLAYOUT=${layout} ${install_check_arguments}
              -DWORK=${PROJECT_BINARY_DIR}/install-check/${layout}
              -P ${PROJECT_SOURCE_DIR}/cmake/check_install.cmake)
  endforeach()
  # Both install from this build tree into places of their own, but the manifest is one file.
  set_tests_properties(quillkit.install.relative-directories PROPERTIES RESOURCE_LOCK install-manifest)
endif()

# No file of the build tree may look for libraries in the working directory; the installs and
# the archive are checked the same way.
if(GTest_FOUND)
  add_test(NAME quillkit.build-tree.run-paths
    COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_BINARY_DIR} -DREADELF=${CMAKE_READELF}
            -P ${PROJECT_SOURCE_DIR}/cmake/check_run_paths.cmake)
  foreach(planted "empty-entry=$ORIGIN/../lib:" "relative-entry=lib")
    string(REPLACE "=" ";" planted "${planted}")
    list(GET planted 0 name)
    list(GET planted 1 run_path)
    add_test(NAME quillkit.build-tree.run-paths.detects-${name}
      COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_BINARY_DIR} -DREADELF=${CMAKE_READELF}
              "-DPLANT=${run_path}" -DWORK=${PROJECT_BINARY_DIR}/run-path-check/${name}
              -P ${PROJECT_SOURCE_DIR}/cmake/check_run_paths.cmake)
    set_tests_properties(quillkit.build-tree.run-paths.detects-${name} PROPERTIES WILL_FAIL TRUE)
  endforeach()
endif()

# The relocatable binary archive: `cpack -G TGZ` in the build tree packs the install tree into
# quillkit-VERSION-Linux-ARCH.tar.gz. It works wherever it is unpacked: the program finds its
# libraries by a run path relative to itself, the pkg-config files and the CMake package find
# their prefix from their own place.
set(CPACK_GENERATOR TGZ)
set(CPACK_PACKAGE_NAME quillkit)
set(CPACK_PACKAGE_VENDOR Ferrin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_FILE_NAME quillkit-${PROJECT_VERSION}-Linux-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_SOURCE_GENERATOR "")
include(CPack)

if(GTest_FOUND AND QUILL_PKG_CONFIG)
  add_test(NAME quillkit.archive.works-where-it-is-unpacked
    COMMAND ${CMAKE_COMMAND} ${install_check_arguments}
            -DCPACK=${CMAKE_CPACK_COMMAND} -DWORK=${PROJECT_BINARY_DIR}/archive-check
            -DBINDIR=${CMAKE_INSTALL_BINDIR} -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
            -DLOCALEDIR=${CMAKE_INSTALL_LOCALEDIR}
            -P ${PROJECT_SOURCE_DIR}/cmake/check_archive.cmake)
  # cpack installs this build tree too, and its install step rewrites the same manifest.
  set_tests_properties(quillkit.archive.works-where-it-is-unpacked PROPERTIES
                       RESOURCE_LOCK install-manifest)
endif()

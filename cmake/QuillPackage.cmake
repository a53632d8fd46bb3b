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
      "-DFLAGS=${consumer_flags}")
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

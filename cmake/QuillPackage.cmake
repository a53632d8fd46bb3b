# The CMake package config: find_package(quill) gives the targets quill::core, quill::pat and
# quill::msg of the installed libraries.
include(CMakePackageConfigHelpers)
set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/quill)
install(EXPORT quillTargets NAMESPACE quill:: DESTINATION ${config_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/quillConfig.cmake.in
  ${PROJECT_BINARY_DIR}/quillConfig.cmake INSTALL_DESTINATION ${config_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/quillConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/quillConfig.cmake ${PROJECT_BINARY_DIR}/quillConfigVersion.cmake
        DESTINATION ${config_dir})

# The installed tree must serve its consumers wherever `cmake --install --prefix` puts it.
find_program(QUILL_PKG_CONFIG NAMES pkg-config pkgconf)
if(GTest_FOUND AND QUILL_PKG_CONFIG)
  add_test(NAME quill.install.pkg-config
    COMMAND ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR}
            -DPREFIX=${PROJECT_BINARY_DIR}/install-check -DPKG_CONFIG=${QUILL_PKG_CONFIG}
            -P ${PROJECT_SOURCE_DIR}/cmake/check_install.cmake)
endif()

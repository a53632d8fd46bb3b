# Flags shared by every deliverable (the libraries, their object libraries, the program and the
# platform layer they link): no C++ runtime library may end up among their dependencies, because
# loading it costs the program most of its start-up time.

add_library(quill_deliverable_flags INTERFACE)
target_compile_options(quill_deliverable_flags INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -fno-threadsafe-statics>
  # Lets the program, which links the libraries' archives, leave out what it never calls.
  -ffunction-sections -fdata-sections)
target_link_options(quill_deliverable_flags INTERFACE -Wl,--as-needed)
# The fuzz build links the sanitizer runtimes into the executables only, where the libraries
# find them at load time.
if(NOT QUILL_FUZZ)
  target_link_options(quill_deliverable_flags INTERFACE -Wl,-z,defs)
endif()

# quill_deliverable(TARGET): applies the flags above to TARGET.
function(quill_deliverable target)
  target_link_libraries(${target} PRIVATE quill_deliverable_flags)
endfunction()

# quill_install_run_path(TARGET DIR): gives TARGET, installed into DIR (an install directory,
# relative to the prefix or absolute), the run path that finds the package's libraries. It is
# relative to the file's own place ($ORIGIN), so that an installed tree still works after it is
# moved or unpacked elsewhere, unless only the library directory is absolute: that one stays
# put while DIR moves with the prefix, so its absolute path is the one that holds.
#
# CMake's own replacement of the build's run path at install leaves a trailing ":" in the
# build tree's files, an empty entry that the loader reads as the working directory. So the
# build's run path is given to the linker here, padded with slashes to leave room for the
# installed one, and the installed file gets its run path from an install step of its own,
# which must follow the target's install rule.
function(quill_install_run_path target dir)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" AND NOT IS_ABSOLUTE "${dir}")
    set(run_path "${CMAKE_INSTALL_LIBDIR}")
  else()
    set(from "${dir}")
    if(NOT IS_ABSOLUTE "${from}")
      set(from "${CMAKE_INSTALL_PREFIX}/${from}")
    endif()
    file(RELATIVE_PATH up "${from}" "${CMAKE_INSTALL_FULL_LIBDIR}")
    if(up STREQUAL "")
      set(run_path "$ORIGIN")
    else()
      set(run_path "$ORIGIN/${up}")
    endif()
  endif()
  set(build_run_path "${CMAKE_LIBRARY_OUTPUT_DIRECTORY}")
  string(LENGTH "${run_path}" wanted)
  string(LENGTH "${build_run_path}" length)
  while(length LESS wanted)
    string(APPEND build_run_path "/")
    math(EXPR length "${length} + 1")
  endwhile()
  set_target_properties(${target} PROPERTIES SKIP_BUILD_RPATH ON)
  target_link_options(${target} PRIVATE "LINKER:-rpath,${build_run_path}")

  set(installed "${dir}/$<TARGET_FILE_NAME:${target}>")
  if(NOT IS_ABSOLUTE "${installed}")
    set(installed "\${CMAKE_INSTALL_PREFIX}/${installed}")
  endif()
  install(CODE "file(RPATH_SET FILE \"\$ENV{DESTDIR}${installed}\" NEW_RPATH [[${run_path}]])")
endfunction()

# quill_add_shared_library(NAME OBJECTS ALIAS): the shared library NAME made from the object
# library OBJECTS, with SOVERSION 1 and the aliases quill::ALIAS and quillkit::NAME (the name
# an installed package's users see). Its headers need C++20, which its users inherit.
function(quill_add_shared_library name objects alias)
  add_library(${name} SHARED $<TARGET_OBJECTS:${objects}>)
  add_library(quill::${alias} ALIAS ${name})
  add_library(quillkit::${name} ALIAS ${name})
  set_target_properties(${name} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION 1
                        EXPORT_NAME ${name} QUILL_ALIAS ${alias})
  quill_deliverable(${name})
  target_compile_features(${name} INTERFACE cxx_std_20)
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
endfunction()

# quill_add_export_test(TARGET EXPORTS_FILE): compares the dynamic symbols that TARGET defines
# with the list in EXPORTS_FILE, and shows that the comparison fails on a symbol too many or
# too few.
function(quill_add_export_test target exports_file)
  if(NOT GTest_FOUND)
    return()
  endif()
  set(script ${PROJECT_SOURCE_DIR}/cmake/check_exports.cmake)
  add_test(NAME ${target}.exports
    COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${target}> -DEXPORTS=${exports_file}
            -DNM=${CMAKE_NM} -P ${script})
  add_test(NAME ${target}.exports.detects-missing-symbol
    COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${target}> -DEXPORTS=${exports_file}
            -DNM=${CMAKE_NM} -DMUTATE=add -P ${script})
  add_test(NAME ${target}.exports.detects-unlisted-symbol
    COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${target}> -DEXPORTS=${exports_file}
            -DNM=${CMAKE_NM} -DMUTATE=drop -P ${script})
  set_tests_properties(${target}.exports.detects-missing-symbol
                       ${target}.exports.detects-unlisted-symbol PROPERTIES WILL_FAIL TRUE)
endfunction()

# quill_add_needed_test(TARGET [C_LIBRARY_ONLY]): the NEEDED entries of TARGET name only the C
# library, libm and the package's own libraries; with C_LIBRARY_ONLY, only the C library, as a
# plain C program needs. Sanitized builds add their runtimes, so the test is left out there.
function(quill_add_needed_test target)
  cmake_parse_arguments(arg "C_LIBRARY_ONLY" "" "" ${ARGN})
  if(NOT GTest_FOUND OR QUILL_SANITIZE)
    return()
  endif()
  add_test(NAME ${target}.needed
    COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:${target}> -DREADELF=${CMAKE_READELF}
            -DC_LIBRARY_ONLY=${arg_C_LIBRARY_ONLY}
            -P ${PROJECT_SOURCE_DIR}/cmake/check_needed.cmake)
endfunction()

# quill_install_library(TARGET HEADER DESCRIPTION [REQUIRES pkg...]): installs the shared library,
# its public header and a pkg-config file, and adds it to the package's CMake export set.
# A library needs a run path only when it links another of the package's libraries.
function(quill_install_library target header description)
  cmake_parse_arguments(arg "" "" "REQUIRES" ${ARGN})
  install(TARGETS ${target} EXPORT quillkitTargets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  if(arg_REQUIRES)
    quill_install_run_path(${target} "${CMAKE_INSTALL_LIBDIR}")
  endif()
  install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  # The pkg-config file is written when it is installed, for the prefix it is installed into.
  list(JOIN arg_REQUIRES " " requires)
  install(CODE "
    set(PC_NAME [[${target}]])
    set(PC_DESCRIPTION [[${description}]])
    set(PC_VERSION [[${PROJECT_VERSION}]])
    set(PC_REQUIRES [[${requires}]])
    set(PC_LIBDIR [[${CMAKE_INSTALL_LIBDIR}]])
    set(PC_INCLUDEDIR [[${CMAKE_INSTALL_INCLUDEDIR}]])
    set(PC_TEMPLATE [[${PROJECT_SOURCE_DIR}/cmake/library.pc.in]])
    set(PC_STAGING [[${PROJECT_BINARY_DIR}/pkgconfig]])
    include([[${PROJECT_SOURCE_DIR}/cmake/install_pkg_config.cmake]])
  ")
endfunction()

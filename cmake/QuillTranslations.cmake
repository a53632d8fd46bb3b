# quill_add_translations(DOMAIN FOLDER [NO_INSTALL]): compiles every LANG.trn of FOLDER
# (relative to the calling directory) into <build>/share/locale/LANG/LC_MESSAGES/DOMAIN.mo as part
# of the default build, recompiling a catalogue when its text or the compiler changes, and
# installs the catalogues under share/locale of the install prefix unless NO_INSTALL is given.
# The build tree is laid out as an installed one, so that a program in <build>/bin finds them at
# ../share/locale as it does when installed. The target DOMAIN-translations builds them; its
# property QUILL_LOCALE_DIR names the directory that holds them. The compiler is the target
# quillkit::quill-catalogue, built beside or found with find_package(quillkit).
function(quill_add_translations domain folder)
  cmake_parse_arguments(arg "NO_INSTALL" "" "" ${ARGN})
  get_filename_component(folder ${folder} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT IS_DIRECTORY ${folder})
    message(FATAL_ERROR "quill_add_translations: ${folder} is not a directory")
  endif()
  # CONFIGURE_DEPENDS: a language added to the folder is picked up by the next build.
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.trn)
  if(NOT CMAKE_INSTALL_LOCALEDIR)
    set(CMAKE_INSTALL_LOCALEDIR share/locale)
  endif()
  set(locale_dir ${PROJECT_BINARY_DIR}/share/locale)
  set(catalogues "")
  foreach(source IN LISTS sources)
    get_filename_component(language ${source} NAME_WLE)
    set(directory ${locale_dir}/${language}/LC_MESSAGES)
    set(catalogue ${directory}/${domain}.mo)
    add_custom_command(OUTPUT ${catalogue}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${directory}
      COMMAND quillkit::quill-catalogue -o ${catalogue} ${source}
      DEPENDS ${source} quillkit::quill-catalogue
      COMMENT "Compiling the ${language} catalogue of ${domain}"
      VERBATIM)
    list(APPEND catalogues ${catalogue})
    if(NOT arg_NO_INSTALL)
      install(FILES ${catalogue} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${language}/LC_MESSAGES)
    endif()
  endforeach()
  add_custom_target(${domain}-translations ALL DEPENDS ${catalogues})
  set_target_properties(${domain}-translations PROPERTIES QUILL_LOCALE_DIR ${locale_dir})
endfunction()

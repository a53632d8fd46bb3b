# Run by the install step: writes PC_NAME.pc for the prefix being installed into and installs it,
# so that it lands in the install manifest. With a relative library directory the file finds
# its prefix from its own place (${pcfiledir}), so the tree may be moved or unpacked anywhere;
# absolute directories are written as they are.
# Inputs: PC_NAME, PC_DESCRIPTION, PC_VERSION, PC_REQUIRES (may be empty), PC_LIBDIR and
# PC_INCLUDEDIR (as configured: relative to the prefix or absolute), PC_TEMPLATE, PC_STAGING.

if(IS_ABSOLUTE "${PC_LIBDIR}")
  set(PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(pc_destination "${PC_LIBDIR}/pkgconfig")
else()
  file(RELATIVE_PATH up "/${PC_LIBDIR}/pkgconfig" "/")
  string(REGEX REPLACE "/$" "" up "${up}")
  set(PC_PREFIX "\${pcfiledir}/${up}")
  set(pc_destination "${CMAKE_INSTALL_PREFIX}/${PC_LIBDIR}/pkgconfig")
endif()
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${PC_${dir}}")
    set(PC_${dir}_FIELD "${PC_${dir}}")
  else()
    set(PC_${dir}_FIELD "\${prefix}/${PC_${dir}}")
  endif()
endforeach()
set(PC_REQUIRES_LINE "")
if(NOT PC_REQUIRES STREQUAL "")
  set(PC_REQUIRES_LINE "Requires.private: ${PC_REQUIRES}\n")
endif()
configure_file("${PC_TEMPLATE}" "${PC_STAGING}/${PC_NAME}.pc" @ONLY)
file(INSTALL DESTINATION "${pc_destination}" TYPE FILE FILES "${PC_STAGING}/${PC_NAME}.pc")

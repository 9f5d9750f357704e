# The message catalogues, compiled from po/ into locale/<lang>/LC_MESSAGES
# in the build folder (where the portable layout and the page's packer read
# them). Sets HOPSCAPE_LINGUAS and HOPSCAPE_CATALOGUES, and the target
# hopscape_catalogues that makes them.
find_program(MSGFMT_EXECUTABLE msgfmt REQUIRED NO_CMAKE_FIND_ROOT_PATH)
file(STRINGS ${CMAKE_SOURCE_DIR}/po/LINGUAS HOPSCAPE_LINGUAS)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/po/LINGUAS)
set(HOPSCAPE_CATALOGUES)
foreach(lang ${HOPSCAPE_LINGUAS})
  set(mo ${CMAKE_BINARY_DIR}/locale/${lang}/LC_MESSAGES/hopscape.mo)
  add_custom_command(OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/locale/${lang}/LC_MESSAGES
    COMMAND ${MSGFMT_EXECUTABLE} --check -o ${mo} ${CMAKE_SOURCE_DIR}/po/${lang}.po
    DEPENDS ${CMAKE_SOURCE_DIR}/po/${lang}.po VERBATIM)
  list(APPEND HOPSCAPE_CATALOGUES ${mo})
endforeach()
add_custom_target(hopscape_catalogues ALL DEPENDS ${HOPSCAPE_CATALOGUES})

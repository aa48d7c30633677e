# The message catalogue "Plotrella": `cmake --build build --target pot` extracts po/Plotrella.pot
# from every source with xgettext. Not part of the default build.
find_program(XGETTEXT_PROGRAM xgettext)
if(XGETTEXT_PROGRAM)
  file(GLOB_RECURSE _pot_sources CONFIGURE_DEPENDS
       RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h)
  add_custom_target(pot
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_SOURCE_DIR}/po
    COMMAND ${XGETTEXT_PROGRAM} --from-code=UTF-8 --language=C++ --keyword=_ --keyword=wxPLURAL:1,2
            --keyword=wxTRANSLATE --keyword=wxGetTranslation --package-name=Plotrella
            -o ${PROJECT_SOURCE_DIR}/po/Plotrella.pot ${_pot_sources}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "Extracting the message catalogue template po/Plotrella.pot")
endif()

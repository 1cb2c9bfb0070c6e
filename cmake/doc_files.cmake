# The documentation a Linux install carries beside the program, as Debian's
# policy wants it: the manual page and the changelog compressed (gzip -9n:
# no name or time in the header, so every build gives the same bytes), and
# the licence as the machine-readable copyright file, made from LICENSE so
# that its text is kept in one place. Made when CMake configures, and again
# whenever one of the sources changes.
find_program(LUMBRAK_GZIP gzip REQUIRED)
set(lumbrak_doc_out ${CMAKE_BINARY_DIR}/doc)
file(MAKE_DIRECTORY ${lumbrak_doc_out})
foreach(source doc/lumbrak.1 doc/changelog LICENSE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${CMAKE_SOURCE_DIR}/${source})
endforeach()
foreach(page doc/lumbrak.1 doc/changelog)
  get_filename_component(name ${page} NAME)
  execute_process(COMMAND ${LUMBRAK_GZIP} -9nc ${CMAKE_SOURCE_DIR}/${page}
                  OUTPUT_FILE ${lumbrak_doc_out}/${name}.gz
                  RESULT_VARIABLE gzip_status)
  if(NOT gzip_status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${page}")
  endif()
endforeach()

# LICENSE: a title line, the copyright line, then the terms.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
if(NOT licence MATCHES "^MIT License\n\nCopyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
  message(FATAL_ERROR "LICENSE is not the MIT licence with one copyright line")
endif()
set(licence_holder "${CMAKE_MATCH_1}")
set(licence_terms "${CMAKE_MATCH_2}")
# Every line of the terms indented by a blank, an empty one written " .".
string(REPLACE "\n\n" "\n.\n" licence_terms "${licence_terms}")
string(REPLACE "\n" "\n " licence_terms "${licence_terms}")
file(WRITE ${lumbrak_doc_out}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: lumbrak

Files: *
Copyright: ${licence_holder}
License: Expat
 ${licence_terms}
")

install(FILES ${lumbrak_doc_out}/lumbrak.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${lumbrak_doc_out}/changelog.gz ${lumbrak_doc_out}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

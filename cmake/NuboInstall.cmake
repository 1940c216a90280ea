# Installation: the programs nubo and nubo-seed, their manual pages, the
# copyright and the changelog, nothing else. The core library, the tests
# and the benchmarks are build products, not deliverables.
include(GNUInstallDirs)
install(TARGETS nubo nubo-seed RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual pages and the changelog are installed compressed, as Debian
# wants them: gzip -9n, the best compression and no name or time stamp in
# the header, so that the same text always gives the same bytes.
find_program(NUBO_GZIP gzip REQUIRED)
set(nubo_compressed)
foreach(document IN ITEMS nubo.1 nubo-seed.1 changelog)
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${document}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/doc/${document} ${document}
    COMMAND ${NUBO_GZIP} -9nf ${document}
    DEPENDS doc/${document}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    COMMENT "Compressing doc/${document}" VERBATIM)
  list(APPEND nubo_compressed ${CMAKE_CURRENT_BINARY_DIR}/${document}.gz)
endforeach()
add_custom_target(nubo_documents ALL DEPENDS ${nubo_compressed})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/nubo.1.gz ${CMAKE_CURRENT_BINARY_DIR}/nubo-seed.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# A package whose changelog names another version would misstate what it is.
file(STRINGS doc/changelog nubo_changelog_top LIMIT_COUNT 1)
if(NOT nubo_changelog_top MATCHES "^nubo \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "doc/changelog begins with '${nubo_changelog_top}', not with version ${PROJECT_VERSION}")
endif()

# The copyright file in Debian's machine-readable format, its licence text
# taken from LICENSE, so that the two cannot drift apart.
file(READ LICENSE nubo_license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" nubo_copyright_line "${nubo_license}")
set(NUBO_COPYRIGHT "${CMAKE_MATCH_1}")
string(FIND "${nubo_license}" "Permission is hereby granted" nubo_license_start)
if(NUBO_COPYRIGHT STREQUAL "" OR nubo_license_start LESS 0)
  message(FATAL_ERROR "LICENSE has no copyright line or no permission notice")
endif()
string(SUBSTRING "${nubo_license}" ${nubo_license_start} -1 nubo_license_body)
string(STRIP "${nubo_license_body}" nubo_license_body)
# In the licence paragraph every line is indented and an empty one is " .".
string(REPLACE "\n\n" "\n.\n" nubo_license_body "${nubo_license_body}")
string(REPLACE "\n" "\n " NUBO_LICENSE_BODY " ${nubo_license_body}")
set(NUBO_PACKAGE_CONTACT "nubo maintainers <maintainers@users.noreply.c-seed-1b9d898f.example>")
configure_file(doc/copyright.in copyright @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE doc/changelog)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

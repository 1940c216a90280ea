# Installation: the programs nubo and nubo-seed, their manual pages, the
# copyright and the changelog, nothing else. The core library, the tests
# and the benchmarks are build products, not deliverables.
include(GNUInstallDirs)

# An install from this tree keeps its own list of what it put where, so that
# the uninstall target removes exactly that. CPack's install_manifest.txt
# will not do: every `cpack` run overwrites it with the package's paths.
# The list is kept in the build tree; an install script run by hand can be
# given another place with -DNUBO_INSTALL_MANIFEST=FILE. A staged install
# (DESTDIR, or CPack's own folder) is a package in the making, not an
# install, and keeps no list.
set(NUBO_INSTALL_MANIFEST_DEFAULT ${CMAKE_BINARY_DIR}/nubo_install_manifest.txt)
# The folders an install may have to create, outermost last; those that are
# missing before it are its own and go when it is uninstalled.
set(nubo_install_folders ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR}/man1 ${CMAKE_INSTALL_DOCDIR})
install(CODE "
  set(nubo_new_folders)
  foreach(folder IN ITEMS ${nubo_install_folders})
    if(NOT IS_ABSOLUTE \"\${folder}\")
      set(folder \"\${CMAKE_INSTALL_PREFIX}/\${folder}\")
    endif()
    while(NOT EXISTS \"\${folder}\")
      list(APPEND nubo_new_folders \"\${folder}\")
      get_filename_component(folder \"\${folder}\" DIRECTORY)
    endwhile()
  endforeach()
")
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

# Written after every other install rule of the project, whichever file
# states it: the files this install put in place (CMake's own list of them)
# and the folders it created, added to those of earlier installs from this
# tree.
function(nubo_install_manifest_rule)
  install(CODE "
    if(NOT DEFINED NUBO_INSTALL_MANIFEST)
      set(NUBO_INSTALL_MANIFEST \"${NUBO_INSTALL_MANIFEST_DEFAULT}\")
    endif()
    string(FIND \"\${CMAKE_INSTALL_PREFIX}/\" \"${CMAKE_BINARY_DIR}/_CPack_Packages/\" nubo_in_cpack)
    if(\"\$ENV{DESTDIR}\" STREQUAL \"\" AND NOT nubo_in_cpack EQUAL 0)
      set(nubo_entries)
      if(EXISTS \"\${NUBO_INSTALL_MANIFEST}\")
        file(STRINGS \"\${NUBO_INSTALL_MANIFEST}\" nubo_entries)
      endif()
      foreach(nubo_file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
        list(APPEND nubo_entries \"file \${nubo_file}\")
      endforeach()
      foreach(nubo_folder IN LISTS nubo_new_folders)
        list(APPEND nubo_entries \"folder \${nubo_folder}\")
      endforeach()
      list(REMOVE_DUPLICATES nubo_entries)
      list(JOIN nubo_entries \"\\n\" nubo_text)
      file(WRITE \"\${NUBO_INSTALL_MANIFEST}\" \"\${nubo_text}\\n\")
      message(STATUS \"Installed files listed in \${NUBO_INSTALL_MANIFEST}, for the uninstall target\")
    endif()
  ")
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL nubo_install_manifest_rule)

# `cmake --build build --target uninstall` removes what the list names: the
# files, then the folders the installs created, as far as they are empty.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DNUBO_INSTALL_MANIFEST=${NUBO_INSTALL_MANIFEST_DEFAULT}
          -P ${CMAKE_CURRENT_LIST_DIR}/NuboUninstall.cmake
  COMMENT "Removing what was installed from this build tree" VERBATIM)

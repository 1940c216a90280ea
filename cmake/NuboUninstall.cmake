# Removes what installs from one build tree put in place, as their list
# NUBO_INSTALL_MANIFEST names it: each file, then each folder an install
# created, deepest first and only when empty, then the list itself.
#
#   cmake -DNUBO_INSTALL_MANIFEST=FILE -P NuboUninstall.cmake
if(NOT DEFINED NUBO_INSTALL_MANIFEST)
  message(FATAL_ERROR "NuboUninstall.cmake needs -DNUBO_INSTALL_MANIFEST=FILE")
endif()
if(NOT EXISTS "${NUBO_INSTALL_MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: no ${NUBO_INSTALL_MANIFEST} (nothing has been installed from this build tree, or it has been uninstalled)")
endif()

file(STRINGS "${NUBO_INSTALL_MANIFEST}" entries)
set(folders)
foreach(entry IN LISTS entries)
  if(entry MATCHES "^file (.+)$")
    set(path "${CMAKE_MATCH_1}")
    if(EXISTS "${path}" OR IS_SYMLINK "${path}")
      message(STATUS "Removing ${path}")
      file(REMOVE "${path}")
    else()
      message(STATUS "Already gone: ${path}")
    endif()
  elseif(entry MATCHES "^folder (.+)$")
    list(APPEND folders "${CMAKE_MATCH_1}")
  elseif(NOT entry STREQUAL "")
    message(FATAL_ERROR "${NUBO_INSTALL_MANIFEST}: not an entry of an install list: '${entry}'")
  endif()
endforeach()

# A deeper folder has the longer name; one that holds anything now, such
# as another program's file, stays.
list(REMOVE_DUPLICATES folders)
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY "${folder}")
    file(GLOB left "${folder}/*" "${folder}/.*")
    if(left STREQUAL "")
      message(STATUS "Removing folder ${folder}")
      file(REMOVE_RECURSE "${folder}")
    else()
      message(STATUS "Keeping folder ${folder}: it is not empty")
    endif()
  endif()
endforeach()
file(REMOVE "${NUBO_INSTALL_MANIFEST}")

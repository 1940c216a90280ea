# nubo_layer: each folder of src/ is one layer and one library, and a layer
# sees only the headers of the layers it links. Its folder is put on the
# include path through a directory of its own that holds just a link to it,
# so that an #include "layer/x.hpp" pointing the wrong way does not compile.
# Every header of the folder is in the layer's header set, which
# CMAKE_VERIFY_INTERFACE_HEADER_SETS compiles on its own with what the
# layer's users see (target all_verify_interface_header_sets): a header-only
# piece cannot reach upward unseen either.
#
#   nubo_layer(name SOURCES file... [PUBLIC target...] [PRIVATE target...])
#
# PUBLIC: the layers (and libraries) that the layer's headers include;
# PRIVATE: those only its sources include.
set(CMAKE_VERIFY_INTERFACE_HEADER_SETS ON)

function(nubo_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 LAYER "" "" "SOURCES;PUBLIC;PRIVATE")
  set(folder ${PROJECT_SOURCE_DIR}/src/${name})
  set(root ${PROJECT_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${folder} ${root}/${name} COPY_ON_ERROR SYMBOLIC)
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${folder} ${folder}/*.hpp)
  list(TRANSFORM headers PREPEND ${root}/${name}/)
  add_library(nubo_${name} STATIC ${LAYER_SOURCES})
  target_sources(nubo_${name} PUBLIC FILE_SET HEADERS BASE_DIRS ${root} FILES ${headers})
  target_link_libraries(nubo_${name} PUBLIC nubo_options nubo_records ${LAYER_PUBLIC} PRIVATE ${LAYER_PRIVATE})
  # For what treats every layer alike (the fuzz build's instrumentation).
  set_property(GLOBAL APPEND PROPERTY NUBO_LAYERS nubo_${name})
endfunction()

# A path that climbs out of its folder (#include "../lines/x.hpp") would
# reach any layer past the include roots: no source may have one.
file(GLOB_RECURSE nubo_sources_to_check CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/*.hpp ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/include/*.hpp
  ${PROJECT_SOURCE_DIR}/tests/*.hpp ${PROJECT_SOURCE_DIR}/tests/*.cpp ${PROJECT_SOURCE_DIR}/tests/*.c
  ${PROJECT_SOURCE_DIR}/bench/*.hpp ${PROJECT_SOURCE_DIR}/bench/*.cpp ${PROJECT_SOURCE_DIR}/bench/*.c)
foreach(source IN LISTS nubo_sources_to_check)
  file(STRINGS ${source} climbing REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\./")
  if(climbing)
    file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${source})
    message(FATAL_ERROR "${shown}: an include climbs out of its folder with ../: ${climbing}")
  endif()
endforeach()

# velmora_add_plugin(<name> EXPORT <source> CORE <library> [RESOURCE <file.rc>])
# One plug-in library as the editor loads it: <name>.auf with no "lib" prefix,
# exporting only what <source> exports, the core linked in, and on Windows its
# version resource and no symbol tables in what users install.
#
# On Windows the plug-ins are the same bytes from every clean copy of a commit:
# their time stamps are the release's time (scripts/source-date.sh), never the
# clock's, and no path of the source or build folder reaches the objects.
if(WIN32)
  # Read again at every build, so that a new commit re-dates the plug-ins; the
  # file changes only with the time, so nothing relinks otherwise.
  set(VELMORA_SOURCE_DATE_FILE ${PROJECT_BINARY_DIR}/source-date-epoch.txt)
  add_custom_target(velmora_source_date
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/source-date.sh --update ${VELMORA_SOURCE_DATE_FILE} ${PROJECT_SOURCE_DIR}
    BYPRODUCTS ${VELMORA_SOURCE_DATE_FILE}
    COMMENT "The release's time, from the commit"
    VERBATIM)
  # __FILE__ and debug information name files below the tree, wherever it lies.
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=>"
    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}/=>")
endif()

function(velmora_add_plugin name)
  cmake_parse_arguments(PARSE_ARGV 1 plugin "" "EXPORT;CORE;RESOURCE" "")
  if(NOT plugin_EXPORT OR NOT plugin_CORE)
    message(FATAL_ERROR "velmora_add_plugin(${name}) needs EXPORT and CORE")
  endif()
  add_library(${name} SHARED ${plugin_EXPORT})
  target_link_libraries(${name} PRIVATE ${plugin_CORE})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".auf" OUTPUT_NAME ${name})
  if(WIN32)
    if(plugin_RESOURCE)
      target_sources(${name} PRIVATE ${plugin_RESOURCE})
    endif()
    target_link_options(${name} PRIVATE $<$<CONFIG:Release>:-s>)
    # ld writes SOURCE_DATE_EPOCH as the PE header's and the export directory's
    # time stamps and computes the checksum over them; windres dates the resource
    # directory 0.
    set_target_properties(${name} PROPERTIES
      CXX_LINKER_LAUNCHER "${PROJECT_SOURCE_DIR}/scripts/with-source-date.sh;${VELMORA_SOURCE_DATE_FILE}"
      LINK_DEPENDS ${VELMORA_SOURCE_DATE_FILE})
    add_dependencies(${name} velmora_source_date)
  endif()
endfunction()

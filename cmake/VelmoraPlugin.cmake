# velmora_add_plugin(<name> EXPORT <source> CORE <library> [RESOURCE <file.rc>])
# One plug-in library as the editor loads it: <name>.auf with no "lib" prefix,
# exporting only what <source> exports, the core linked in, and on Windows its
# version resource and no symbol tables in what users install.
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
  endif()
endfunction()

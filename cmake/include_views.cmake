# Each layer compiles against a view of the tree that holds only the folders it
# may include, so that the build itself keeps the layers apart: a view is a folder
# of links under the build tree, and the only include path of its targets. The
# tests and the benchmarks, which may include everything, take the tree itself.
# Made anew at every configure, so that no link of an older table outlives it.
file(REMOVE_RECURSE "${CMAKE_BINARY_DIR}/include-views")

set(VELMORA_LAYER_host host)
set(VELMORA_LAYER_pair pair host)
set(VELMORA_LAYER_platform platform host)
set(VELMORA_LAYER_simd simd host)
set(VELMORA_LAYER_start start pair host platform simd)
set(VELMORA_LAYER_apply apply pair host platform simd)
# Row kernels see the lanes and their own headers; the BMP reader, the platform's file
# reading and its own headers: neither sees its library's state.
set(VELMORA_LAYER_start_kernels start/kernels simd host)
set(VELMORA_LAYER_apply_kernels apply/kernels simd host)
set(VELMORA_LAYER_start_bitmap start/bitmap host platform/file_reading.h)
# Our host drives the plug-ins through the host interface and, natively, provides the stand-in
# system. Its emulator knows no plug-in; its tools and its command know the pair's contract, where
# the start filter's controls and store keys are, and nothing of either library's insides.
set(VELMORA_LAYER_testhost_native testhost/native platform host)
set(VELMORA_LAYER_testhost_emulator testhost/emulator host testhost/native)
set(VELMORA_LAYER_testhost_tools testhost/tools testhost/emulator host pair)
set(VELMORA_LAYER_testhost_command testhost/command testhost/tools testhost/emulator host pair testhost/native)

#   velmora_include_layer(<target> <layer>)
function(velmora_include_layer target layer)
  if(NOT DEFINED VELMORA_LAYER_${layer})
    message(FATAL_ERROR "no layer named ${layer}")
  endif()
  set(root "${CMAKE_BINARY_DIR}/include-views/${layer}")
  file(MAKE_DIRECTORY "${root}")
  # An entry is a folder, or one header of a folder that the layer may not see as a whole.
  foreach(entry IN LISTS VELMORA_LAYER_${layer})
    if(NOT IS_SYMLINK "${root}/${entry}")
      get_filename_component(parent "${root}/${entry}" DIRECTORY)
      file(MAKE_DIRECTORY "${parent}")
      file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${entry}" "${root}/${entry}" SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PRIVATE "${root}")
endfunction()

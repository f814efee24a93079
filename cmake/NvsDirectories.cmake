# nvs_add_directories(<dir>...) adds each directory, relative to the calling
# list's own, to the build. Each must hold a CMakeLists.txt: a folder that is
# gone is a configure error, never a part of the build that quietly drops out.
function(nvs_add_directories)
  foreach(dir IN LISTS ARGN)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${dir} has no CMakeLists.txt")
    endif()
    add_subdirectory(${dir})
  endforeach()
endfunction()

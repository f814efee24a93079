# Installs the build into a fresh prefix and lists what landed there: the
# program and nothing else (no test tool, no demo anchor or key), and that the
# program holds no path of the source or build tree.
#   cmake -DBUILD_DIR=<build> -DSOURCE_DIR=<source> -DPREFIX=<empty dir to use>
#         [-DSANITIZERS=<list>] -P InstallTreeTest.cmake
if(NOT IS_DIRECTORY "${SOURCE_DIR}" OR NOT IS_DIRECTORY "${BUILD_DIR}")
  message(FATAL_ERROR "SOURCE_DIR and BUILD_DIR must name the trees")
endif()
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
execute_process(COMMAND find . -mindepth 1 WORKING_DIRECTORY "${PREFIX}"
                OUTPUT_VARIABLE listed OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REPLACE "./" "" listed "${listed}")
string(REPLACE "\n" ";" listed "${listed}")
list(SORT listed)
set(expected "bin;bin/NVSignatureCheck")
if(NOT listed STREQUAL expected)
  file(REMOVE_RECURSE "${PREFIX}")
  message(FATAL_ERROR "install tree holds: ${listed}\nexpected: ${expected}")
endif()
# A sanitizer's checks carry the compiler's own file names, which no prefix
# map reaches; only a program built without them is held to having no path.
if(SANITIZERS)
  file(REMOVE_RECURSE "${PREFIX}")
  return()
endif()
file(STRINGS "${PREFIX}/bin/NVSignatureCheck" texts)
string(JOIN "\n" texts ${texts})
file(REMOVE_RECURSE "${PREFIX}")
foreach(tree IN ITEMS "${SOURCE_DIR}" "${BUILD_DIR}")
  file(REAL_PATH "${tree}" real)
  foreach(path IN ITEMS "${tree}" "${real}")
    string(FIND "${texts}" "${path}" at)
    if(NOT at EQUAL -1)
      string(SUBSTRING "${texts}" ${at} 120 held)
      message(FATAL_ERROR "the installed program holds a path of the tree: ${held}")
    endif()
  endforeach()
endforeach()

# Installs the build into a fresh prefix and lists what landed there: the
# program and nothing else (no test tool, no demo anchor or key).
#   cmake -DBUILD_DIR=<build> -DPREFIX=<empty dir to use> -P InstallTreeTest.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
file(GLOB_RECURSE listed LIST_DIRECTORIES true RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT listed)
set(expected "bin;bin/NVSignatureCheck")
file(REMOVE_RECURSE "${PREFIX}")
if(NOT listed STREQUAL expected)
  message(FATAL_ERROR "install tree holds: ${listed}\nexpected: ${expected}")
endif()

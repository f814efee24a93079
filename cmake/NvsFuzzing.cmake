# nvs_add_fuzzer(<name> SOURCES <files...> LIBS <targets...>)
# A libFuzzer target; the fuzz build is a clang build with NVS_BUILD_FUZZ=ON.
# Every target is listed in <build>/fuzz_targets.txt ("<name> <path>" lines),
# which the test script's smoke run walks.
function(nvs_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY NVS_FUZZ_TARGETS "${name} $<TARGET_FILE:${name}>")
endfunction()

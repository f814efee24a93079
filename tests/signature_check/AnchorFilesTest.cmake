cmake_minimum_required(VERSION 3.20)
# The configure-time check of product anchor files: each malformed or missing
# file stops with a message naming it, and the well-formed ones pass.
#   cmake -DWORK=<scratch dir> -DMODULE=<NvsCheckGostAnchors.cmake> -P AnchorFilesTest.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# name, kind, hex bytes ("" = no file), expected message ("" = accepted)
set(cases
  "good-der|der|3003020101|"
  "good-der-long-form|der|30810100|"
  "missing-der|der||is missing"
  "truncated-der|der|300402|is not a DER certificate"
  "trailing-der|der|3001000000|is not a DER certificate"
  "wrong-tag-der|der|3103020101|is not a DER certificate"
  "good-registry|registry|4e5672670000000001|"
  "missing-registry|registry||is missing"
  "magic-only-registry|registry|4e567267|is not a key registry blob"
  "wrong-magic-registry|registry|4e56726800000000|is not a key registry blob")
foreach(row IN LISTS cases)
  string(REPLACE "|" ";" fields "${row}")
  list(LENGTH fields n)
  list(GET fields 0 name)
  list(GET fields 1 kind)
  set(hex "")
  set(expected "")
  if(n GREATER 2)
    list(GET fields 2 hex)
  endif()
  if(n GREATER 3)
    list(GET fields 3 expected)
  endif()
  set(path "${WORK}/${name}")
  if(NOT hex STREQUAL "")
    string(REGEX REPLACE "(..)" "\\\\x\\1" escaped "${hex}")
    # Bytes written through a helper script: CMake writes text only.
    execute_process(COMMAND printf "${escaped}" OUTPUT_FILE "${path}")
  endif()
  file(WRITE "${WORK}/check.cmake" "include(\"${MODULE}\")\nnvs_check_anchor_file(\"${path}\" ${kind})\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -P "${WORK}/check.cmake" RESULT_VARIABLE status ERROR_VARIABLE err)
  # CMake wraps long messages.
  string(REGEX REPLACE "[ \n]+" " " err "${err}")
  if(expected STREQUAL "")
    if(NOT status EQUAL 0)
      message(SEND_ERROR "${name}: refused: ${err}")
    endif()
  elseif(status EQUAL 0)
    message(SEND_ERROR "${name}: accepted")
  elseif(NOT err MATCHES "trust anchor ${path} ${expected}")
    message(SEND_ERROR "${name}: wrong message: ${err}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")

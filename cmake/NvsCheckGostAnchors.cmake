# The built-in anchors of check_gost: the default V3 root certificate and the
# default GOST 2012 NV and operable key registries, as byte arrays with their
# sizes in a generated C++ source, the form of the master keys too.
#
# Included, it only defines nvs_check_anchor_file(). Run as a script it
# checks the three files and writes the source:
#   cmake -DROOT=<root-certificate.der> -DNV=<nv key registry>
#         -DOPERABLE=<operable keys registry> -DOUTPUT=<file.cpp>
#         -P NvsCheckGostAnchors.cmake

# nvs_check_anchor_file(<path> <der|registry>) stops with a message naming the
# file when it is missing or not of its kind: a DER certificate is one whole
# SEQUENCE whose length matches the file; a key registry starts "NVrg".
function(nvs_check_anchor_file path kind)
  if(NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
    message(FATAL_ERROR "trust anchor ${path} is missing")
  endif()
  file(SIZE "${path}" size)
  file(READ "${path}" hex HEX)
  if(kind STREQUAL "der")
    set(bad TRUE)
    if(size GREATER 2)
      string(SUBSTRING "${hex}" 0 2 tag)
      string(SUBSTRING "${hex}" 2 2 first)
      math(EXPR first "0x${first}")
      if(first LESS 128)
        math(EXPR total "2 + ${first}")
      elseif(first EQUAL 129 AND size GREATER 3)
        string(SUBSTRING "${hex}" 4 2 length)
        math(EXPR total "3 + 0x${length}")
      elseif(first EQUAL 130 AND size GREATER 4)
        string(SUBSTRING "${hex}" 4 4 length)
        math(EXPR total "4 + 0x${length}")
      else()
        set(total -1)
      endif()
      if(tag STREQUAL "30" AND total EQUAL size)
        set(bad FALSE)
      endif()
    endif()
    if(bad)
      message(FATAL_ERROR "trust anchor ${path} is not a DER certificate")
    endif()
  else()
    set(magic "")
    if(size GREATER 8)
      string(SUBSTRING "${hex}" 0 8 magic)
    endif()
    if(NOT magic STREQUAL "4e567267")
      message(FATAL_ERROR "trust anchor ${path} is not a key registry blob")
    endif()
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  nvs_check_anchor_file("${ROOT}" der)
  nvs_check_anchor_file("${NV}" registry)
  nvs_check_anchor_file("${OPERABLE}" registry)
  set(body "// Generated from the trust anchors ${ROOT}, ${NV} and ${OPERABLE}. Do not edit.\n")
  string(APPEND body "#include \"CheckGostAnchors.h\"\n\n")
  foreach(pair "nvsDefaultRootCertificateV3;${ROOT}" "nvsDefaultNvKeyGost2012;${NV}"
               "nvsDefaultOperableKeysGost2012;${OPERABLE}")
    list(GET pair 0 symbol)
    list(GET pair 1 path)
    file(READ "${path}" hex HEX)
    # Sixteen bytes a line.
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1, " bytes "${hex}")
    string(REPEAT "0x.., " 15 line)
    string(REGEX REPLACE "(${line}0x..,) " "\\1\n    " bytes "${bytes}")
    string(REGEX REPLACE "[ ,\n]+$" "" bytes "${bytes}")
    string(APPEND body "extern const unsigned char ${symbol}[] = {\n    ${bytes}};\n")
    string(APPEND body "extern const std::size_t ${symbol}Size = sizeof(${symbol});\n")
  endforeach()
  file(WRITE "${OUTPUT}.tmp" "${body}")
  file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
  file(REMOVE "${OUTPUT}.tmp")
endif()

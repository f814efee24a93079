# Trust anchors: what the program trusts by default, and, in a build without
# anchors of its own, a demo hierarchy under freshly generated ones that the
# tests and fixture tools sign with.
#
# A product build names a directory of public anchor files:
#   -DNVS_TRUST_ANCHORS_DIR=<dir>
#     gost2001-master-key.reg, gost2012-master-key.reg
#         master key registries (120 bytes each) of the key-registry library
# Without it every build tree generates a fresh demo master key per GOST
# generation with the test-only signer and embeds only the public blobs; the
# private halves stay in the build tree and are never compiled into anything.
#
# Included from the top-level list before any library, so that every
# directory sees what it defines:
#   nvs_lumo_anchors              defines gost2001MasterKey and gost2012MasterKey
#   nvs_lumo_anchors_placeholder  all-zero anchors, for the generators only
# and, with demo anchors only (empty or absent otherwise):
#   NVS_LUMO_DEMO_ANCHORS_DIR     demo master keys (.reg public, .private private)
#   NVS_LUMO_DEMO_DIR             NV and operable key registries of both
#                                 generations under them, with their private keys
#   NVS_LUMO_DEMO_NV_KEYS_2012, NVS_LUMO_DEMO_OPERABLE_KEYS_2012 (and _2001)
#   nvs_lumo_demo_hierarchy       the target that makes NVS_LUMO_DEMO_DIR
#   nvs_lumo_demo_registries      interface target of lumo_demo_registries.h,
#                                 which names those files for C and C++
# The check command's defaults come from the same directory:
#     root-certificate.der        the default V3 root certificate (DER)
#     gost2012-nv-key.reg         the default GOST 2012 NV key registry
#     gost2012-operable-keys.reg  the default GOST 2012 operable keys registry
# A missing or malformed file stops the configure step. Without the option
# the demo hierarchy gains a V3 root with a catalog-signing, a time-stamping
# and a CRL-signing leaf, and the demo GOST 2012 registries become the
# defaults. Defined here:
#   nvs_check_gost_anchors        defines the three as byte arrays with their
#                                 sizes (CheckGostAnchors.h)
#   NVS_V3_DEMO_DIR               demo V3 hierarchy (<name>.der, <name>.private),
#                                 empty with product anchors
#   nvs_v3_demo_hierarchy         the target that makes NVS_V3_DEMO_DIR

set(NVS_TRUST_ANCHORS_DIR "" CACHE PATH "Directory of the public trust anchors of a product build")

set(nvs_anchors_dir ${CMAKE_BINARY_DIR}/trust-anchors)
set(nvs_lumo_source_dir ${CMAKE_SOURCE_DIR}/component/crypto/lumo)
# Earlier build trees kept these in the cache, where they would outlive a
# switch to product anchors.
foreach(stale NVS_LUMO_DEMO_ANCHORS_DIR NVS_LUMO_DEMO_DIR NVS_LUMO_DEMO_NV_KEYS_2012
              NVS_LUMO_DEMO_OPERABLE_KEYS_2012 NVS_LUMO_DEMO_INCLUDE_DIR)
  unset(${stale} CACHE)
endforeach()

# ---- key-registry master keys ----------------------------------------------

# The anchors need only the library's declarations; linking the library
# would put it before its anchors on the link line.
function(nvs_lumo_anchors_library name source)
  add_library(${name} STATIC ${source})
  target_include_directories(${name} PRIVATE ${nvs_lumo_source_dir} ${nvs_lumo_source_dir}/source
                             $<TARGET_PROPERTY:nvs_property,INTERFACE_INCLUDE_DIRECTORIES>)
endfunction()

nvs_lumo_anchors_library(nvs_lumo_anchors_placeholder ${nvs_lumo_source_dir}/anchors/placeholder_anchors.c)

set(nvs_lumo_anchors_source ${nvs_anchors_dir}/lumo_anchors.c)
if(NVS_TRUST_ANCHORS_DIR)
  add_custom_command(
    OUTPUT ${nvs_lumo_anchors_source}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${nvs_anchors_dir}
    COMMAND ${CMAKE_COMMAND} -DANCHORS_DIR=${NVS_TRUST_ANCHORS_DIR}
            -DOUTPUT=${nvs_lumo_anchors_source}
            -P ${nvs_lumo_source_dir}/anchors/embed_anchors.cmake
    DEPENDS ${NVS_TRUST_ANCHORS_DIR}/gost2001-master-key.reg
            ${NVS_TRUST_ANCHORS_DIR}/gost2012-master-key.reg
            ${nvs_lumo_source_dir}/anchors/embed_anchors.cmake
    COMMENT "Embedding the trust anchors of ${NVS_TRUST_ANCHORS_DIR}")
  set(NVS_LUMO_DEMO_ANCHORS_DIR "")
else()
  set(NVS_LUMO_DEMO_ANCHORS_DIR ${nvs_anchors_dir}/demo-anchors)
  # A test-only tool like those of tools/, defined here because the anchors
  # come before any library.
  add_executable(nvs_lumo_make_anchors ${CMAKE_SOURCE_DIR}/tools/demoanchors/make_anchors.cpp)
  target_link_libraries(nvs_lumo_make_anchors PRIVATE nvs_lumo_internal nvs_lumo
                        nvs_lumo_anchors_placeholder nvs_test_signer nvs_tool_util PkgConfig::GCRYPT)
  add_custom_command(
    OUTPUT ${nvs_lumo_anchors_source}
           ${NVS_LUMO_DEMO_ANCHORS_DIR}/gost2001-master-key.reg
           ${NVS_LUMO_DEMO_ANCHORS_DIR}/gost2012-master-key.reg
    COMMAND ${CMAKE_COMMAND} -E make_directory ${NVS_LUMO_DEMO_ANCHORS_DIR}
    COMMAND nvs_lumo_make_anchors ${nvs_lumo_anchors_source} ${NVS_LUMO_DEMO_ANCHORS_DIR}
    DEPENDS nvs_lumo_make_anchors
    COMMENT "Generating demo master key registries")
endif()
nvs_lumo_anchors_library(nvs_lumo_anchors ${nvs_lumo_anchors_source})

# ---- demo V1 hierarchy -----------------------------------------------------

# NV and operable key registries under the demo master keys, made by the V1
# fixture tool. A product build has no private master key here, so it gets
# no demo hierarchy.
if(NVS_LUMO_DEMO_ANCHORS_DIR)
  set(NVS_LUMO_DEMO_DIR ${nvs_anchors_dir}/demo)
  set(demo_outputs)
  foreach(g gost2001 gost2012)
    list(APPEND demo_outputs ${NVS_LUMO_DEMO_DIR}/${g}-nv-keys.reg ${NVS_LUMO_DEMO_DIR}/${g}-operable-keys.reg
         ${NVS_LUMO_DEMO_DIR}/${g}-nv-key.private ${NVS_LUMO_DEMO_DIR}/${g}-operable-key.private)
  endforeach()
  add_custom_command(
    OUTPUT ${demo_outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${NVS_LUMO_DEMO_DIR}
    COMMAND nvs_v1fixture_tool demo ${NVS_LUMO_DEMO_ANCHORS_DIR} ${NVS_LUMO_DEMO_DIR}
    DEPENDS nvs_v1fixture_tool nvs_lumo_anchors
            ${NVS_LUMO_DEMO_ANCHORS_DIR}/gost2001-master-key.reg
            ${NVS_LUMO_DEMO_ANCHORS_DIR}/gost2012-master-key.reg
    COMMENT "Generating the demo V1 hierarchy")
  add_custom_target(nvs_lumo_demo_hierarchy ALL DEPENDS ${demo_outputs})
  foreach(g 2001 2012)
    set(NVS_LUMO_DEMO_NV_KEYS_${g} ${NVS_LUMO_DEMO_DIR}/gost${g}-nv-keys.reg)
    set(NVS_LUMO_DEMO_OPERABLE_KEYS_${g} ${NVS_LUMO_DEMO_DIR}/gost${g}-operable-keys.reg)
  endforeach()

  file(CONFIGURE OUTPUT ${nvs_anchors_dir}/include/lumo_demo_registries.h CONTENT
"/* Generated by CMake: where the demo V1 key registries of this build tree are. */
#ifndef NVS_LUMO_DEMO_REGISTRIES_H
#define NVS_LUMO_DEMO_REGISTRIES_H
#define NVS_LUMO_DEMO_DIR \"${NVS_LUMO_DEMO_DIR}\"
#define NVS_LUMO_DEMO_NV_KEYS_2012 \"${NVS_LUMO_DEMO_NV_KEYS_2012}\"
#define NVS_LUMO_DEMO_OPERABLE_KEYS_2012 \"${NVS_LUMO_DEMO_OPERABLE_KEYS_2012}\"
#define NVS_LUMO_DEMO_NV_KEYS_2001 \"${NVS_LUMO_DEMO_NV_KEYS_2001}\"
#define NVS_LUMO_DEMO_OPERABLE_KEYS_2001 \"${NVS_LUMO_DEMO_OPERABLE_KEYS_2001}\"
#endif
")
  add_library(nvs_lumo_demo_registries INTERFACE)
  target_include_directories(nvs_lumo_demo_registries INTERFACE ${nvs_anchors_dir}/include)
  add_dependencies(nvs_lumo_demo_registries nvs_lumo_demo_hierarchy)
else()
  set(NVS_LUMO_DEMO_DIR "")
endif()

# ---- check_gost defaults ---------------------------------------------------

include(NvsCheckGostAnchors)
set(nvs_check_anchors_source ${nvs_anchors_dir}/check_gost_anchors.cpp)
set(nvs_check_anchors_script ${CMAKE_CURRENT_LIST_DIR}/NvsCheckGostAnchors.cmake)
if(NVS_TRUST_ANCHORS_DIR)
  # Checked now, so that a product build with a bad anchor never starts.
  foreach(file gost2001-master-key.reg gost2012-master-key.reg gost2012-nv-key.reg gost2012-operable-keys.reg)
    nvs_check_anchor_file(${NVS_TRUST_ANCHORS_DIR}/${file} registry)
  endforeach()
  nvs_check_anchor_file(${NVS_TRUST_ANCHORS_DIR}/root-certificate.der der)
  set(nvs_check_root ${NVS_TRUST_ANCHORS_DIR}/root-certificate.der)
  set(nvs_check_nv ${NVS_TRUST_ANCHORS_DIR}/gost2012-nv-key.reg)
  set(nvs_check_operable ${NVS_TRUST_ANCHORS_DIR}/gost2012-operable-keys.reg)
  set(nvs_check_depends ${nvs_check_root} ${nvs_check_nv} ${nvs_check_operable})
  set(NVS_V3_DEMO_DIR "")
else()
  set(NVS_V3_DEMO_DIR ${nvs_anchors_dir}/demo-v3)
  set(v3_outputs)
  foreach(name root-certificate catalog-signer crl-signer tsa)
    list(APPEND v3_outputs ${NVS_V3_DEMO_DIR}/${name}.der ${NVS_V3_DEMO_DIR}/${name}.private)
  endforeach()
  add_custom_command(
    OUTPUT ${v3_outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${NVS_V3_DEMO_DIR}
    COMMAND nvs_v3demo_tool hierarchy ${NVS_V3_DEMO_DIR}
    DEPENDS nvs_v3demo_tool
    COMMENT "Generating the demo V3 hierarchy")
  add_custom_target(nvs_v3_demo_hierarchy ALL DEPENDS ${v3_outputs})
  set(nvs_check_root ${NVS_V3_DEMO_DIR}/root-certificate.der)
  set(nvs_check_nv ${NVS_LUMO_DEMO_NV_KEYS_2012})
  set(nvs_check_operable ${NVS_LUMO_DEMO_OPERABLE_KEYS_2012})
  set(nvs_check_depends ${nvs_check_root} ${nvs_check_nv} ${nvs_check_operable})
endif()
add_custom_command(
  OUTPUT ${nvs_check_anchors_source}
  COMMAND ${CMAKE_COMMAND} -DROOT=${nvs_check_root} -DNV=${nvs_check_nv} -DOPERABLE=${nvs_check_operable}
          -DOUTPUT=${nvs_check_anchors_source} -P ${nvs_check_anchors_script}
  DEPENDS ${nvs_check_depends} ${nvs_check_anchors_script}
  COMMENT "Embedding the check command's default anchors")
file(MAKE_DIRECTORY ${nvs_anchors_dir}/check-include)
file(CONFIGURE OUTPUT ${nvs_anchors_dir}/check-include/CheckGostAnchors.h CONTENT
"// Generated by CMake: the check command's built-in anchors, public parts only.
#pragma once

#include <cstddef>

// The default V3 root certificate (DER).
extern const unsigned char nvsDefaultRootCertificateV3[];
extern const std::size_t nvsDefaultRootCertificateV3Size;
// The default GOST 2012 NV key and operable keys registries (\"NVrg\" blobs).
extern const unsigned char nvsDefaultNvKeyGost2012[];
extern const std::size_t nvsDefaultNvKeyGost2012Size;
extern const unsigned char nvsDefaultOperableKeysGost2012[];
extern const std::size_t nvsDefaultOperableKeysGost2012Size;
")
add_library(nvs_check_gost_anchors STATIC ${nvs_check_anchors_source})
target_include_directories(nvs_check_gost_anchors PUBLIC ${nvs_anchors_dir}/check-include)

# The bundled samples, signed at build time with the build's demo hierarchy:
# a V3 hash catalog and V1 GOST 2012 and GOST 2001 hash registries of every
# sample, and a V3 revocation database for the demo root (revoking nothing),
# into
# <build>/samples. samples/ holds these and nothing else, so that a mask over
# it names exactly the signed files: a file added there is added here too.
# A build with product anchors has no demo keys to
# sign with, and so no signed samples. Included from the top-level list after
# the tools; defines NVS_SAMPLES, NVS_SAMPLES_DIR and NVS_SIGNED_SAMPLES_DIR
# (all empty without demo anchors).
set(NVS_SAMPLES "")
set(NVS_SAMPLES_DIR "")
set(NVS_SIGNED_SAMPLES_DIR "")
if(NOT NVS_V3_DEMO_DIR OR NOT NVS_LUMO_DEMO_DIR)
  return()
endif()
set(NVS_SAMPLES_DIR ${CMAKE_SOURCE_DIR}/samples)
set(NVS_SAMPLES
  ${NVS_SAMPLES_DIR}/readme.txt
  ${NVS_SAMPLES_DIR}/tiny.exe
  ${NVS_SAMPLES_DIR}/пример.txt
)
set(NVS_SIGNED_SAMPLES_DIR ${CMAKE_BINARY_DIR}/samples)
set(nvs_samples ${NVS_SAMPLES})
set(out ${NVS_SIGNED_SAMPLES_DIR})
add_custom_command(
  OUTPUT ${out}/samples.cat ${out}/samples-gost2012.reg ${out}/samples-gost2001.reg ${out}/samples.crl
  COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
  COMMAND nvs_v3demo_tool sign-catalog ${NVS_V3_DEMO_DIR} ${out}/samples.cat ${nvs_samples}
  COMMAND nvs_v1fixture_tool sign-files 2012 ${NVS_LUMO_DEMO_ANCHORS_DIR} ${NVS_LUMO_DEMO_DIR}
          ${out}/samples-gost2012.reg ${nvs_samples}
  COMMAND nvs_v3demo_tool revocation-db ${NVS_V3_DEMO_DIR} ${out}/samples.crl
  COMMAND nvs_v1fixture_tool sign-files 2001 ${NVS_LUMO_DEMO_ANCHORS_DIR} ${NVS_LUMO_DEMO_DIR}
          ${out}/samples-gost2001.reg ${nvs_samples}
  # The signing keys themselves: a regenerated hierarchy re-signs the samples.
  DEPENDS ${nvs_samples} nvs_v3demo_tool nvs_v1fixture_tool
          ${NVS_V3_DEMO_DIR}/catalog-signer.private ${NVS_V3_DEMO_DIR}/tsa.private
          ${NVS_V3_DEMO_DIR}/crl-signer.private
          ${NVS_LUMO_DEMO_DIR}/gost2012-operable-key.private ${NVS_LUMO_DEMO_DIR}/gost2001-operable-key.private
  COMMENT "Signing the bundled samples with the demo hierarchy")
add_custom_target(nvs_signed_samples ALL
                  DEPENDS ${out}/samples.cat ${out}/samples-gost2012.reg ${out}/samples-gost2001.reg
                          ${out}/samples.crl)

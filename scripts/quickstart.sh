#!/usr/bin/env bash
# Installs what is missing, makes a Release build and checks the bundled
# samples with check_gost against the signatures the build made for them
# with its demo hierarchy: a V3 hash catalog and a V1 GOST 2012 registry.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target NVSignatureCheck nvs_signed_samples
prog=build/release/signature_check/NVSignatureCheck
signed=build/release/samples

# "samples/*" is a mask: the program expands it, so it is quoted here.
for signature in samples.cat samples-gost2012.reg; do
  echo
  echo "== NVSignatureCheck check_gost --file 'samples/*' --registry $signed/$signature"
  status=0
  "$prog" check_gost --file 'samples/*' --registry "$signed/$signature" || status=$?
  echo "exit code: $status"
done

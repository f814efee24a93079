#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmarks and the
# fuzzers need, and only when something is missing. Run as root.
set -euo pipefail

packages=(
  cmake ninja-build g++ gcc pkg-config git
  libboost-dev libboost-program-options-dev libboost-filesystem-dev
  libboost-log-dev libboost-thread-dev libboost-locale-dev
  libboost-date-time-dev libboost-system-dev libboost-chrono-dev
  libboost-serialization-dev libboost-regex-dev libboost-atomic-dev
  libicu-dev
  libgcrypt20-dev
  libgtest-dev libgmock-dev
  zlib1g-dev
  clang libclang-rt-14-dev clang-format
  binutils python3
  openssl libengine-gost-openssl
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

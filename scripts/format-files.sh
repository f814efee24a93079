#!/usr/bin/env bash
# Lists, NUL-separated, every C and C++ file of the tree that git knows: the
# sources by their extensions, and the application's headers, which have none.
# `bash scripts/format-files.sh | xargs -0 clang-format -i` formats them all.
set -euo pipefail
cd "$(dirname "$0")/.."
{
  git ls-files -z -- '*.c' '*.h' '*.cc' '*.cpp' '*.hpp'
  git ls-files -z -- CoreLibs component signature_check crypto_adapters |
    tr '\0' '\n' | awk -F/ '$NF !~ /\./' | tr '\n' '\0'
}

#!/usr/bin/env bash
# Lists, NUL-separated, every C and C++ file of the tree that git knows: the
# sources and headers by their extensions, and the two headers the layout
# names without one (the logger's and the framework's date-time).
# `bash scripts/format-files.sh | xargs -0 clang-format -i` formats them all.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z -- '*.c' '*.h' '*.cc' '*.cpp' '*.hpp' \
  CoreLibs/LoggerLib/Logger component/urx/system/datetime/posix/datetime

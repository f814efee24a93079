#!/usr/bin/env bash
# Installs what is missing, builds and runs every test twice: a Release build
# (warnings are errors), then an AddressSanitizer + UndefinedBehaviorSanitizer
# build. In between, every fuzz target is built with clang and run a few
# seconds from its seeds, so that none of them stops building or crashing
# unseen. `scripts/test.sh tsan` instead runs the concurrency tests under
# ThreadSanitizer; `scripts/test.sh fuzz` runs only the fuzz smoke run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
# Sanitizer builds use -O1 with line tables: half the compile time of -O2 -g,
# which matters on a two-core machine, and still full reports.
sanitizer_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG")
# Every C and C++ file of the tree, as git knows it (scripts/format-files.sh).
check_format() {
  bash scripts/format-files.sh |
    xargs -0 -n 50 -P "$jobs" clang-format --dry-run -Werror
  echo "format: every C and C++ file as .clang-format says"
}

run_suite() { # <build dir> <cmake args...>
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" ${CTEST_ARGS:-})
}

# Builds every libFuzzer target (clang, ASan + UBSan) and runs each for a few
# seconds over its seeds; new inputs go to a scratch corpus, never to the
# seeds. Any crash, leak or timeout fails the run.
fuzz_smoke() {
  local dir=build/fuzz-smoke seconds=${NVS_FUZZ_SMOKE_SECONDS:-5}
  CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja "${sanitizer_flags[@]}" \
    -DNVS_BUILD_FUZZ=ON -DNVS_BUILD_TESTS=OFF -DNVS_BUILD_BENCH=OFF \
    -DNVS_SANITIZE=address,undefined >/dev/null
  cmake --build "$dir" -j "$jobs"
  local passed=0 name exe seeds corpus
  while read -r name exe; do
    [[ -n $name ]] || continue
    seeds=$(find fuzz -type d -path "*/seeds/$name" | head -n 1)
    corpus=$dir/smoke-corpus/$name
    rm -rf "$corpus" && mkdir -p "$corpus"
    echo "fuzz smoke: $name (${seconds} s)"
    "$exe" -max_total_time="$seconds" -timeout=10 -print_final_stats=0 \
      "$corpus" ${seeds:+"$seeds"} >"$dir/smoke-$name.log" 2>&1 ||
      { tail -n 40 "$dir/smoke-$name.log"; echo "fuzz smoke: $name failed" >&2; return 1; }
    passed=$((passed + 1))
  done <"$dir/fuzz_targets.txt"
  echo "fuzz smoke: $passed passed, 0 failed"
}

case "${1:-all}" in
  all)
    check_format
    python3 scripts/check-headers.py
    run_suite build/release -DCMAKE_BUILD_TYPE=Release -DNVS_WERROR=ON
    python3 scripts/check-unit-loops.py build/release
    fuzz_smoke
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
      run_suite build/asan "${sanitizer_flags[@]}" -DNVS_SANITIZE=address,undefined \
        -DNVS_BUILD_BENCH=OFF
    ;;
  tsan)
    CTEST_ARGS="-L concurrency" TSAN_OPTIONS=halt_on_error=1 \
      run_suite build/tsan "${sanitizer_flags[@]}" -DNVS_SANITIZE=thread \
        -DNVS_BUILD_BENCH=OFF
    ;;
  fuzz)
    fuzz_smoke
    ;;
  format)
    check_format
    ;;
  *) echo "usage: $0 [all|tsan|fuzz|format]" >&2; exit 2 ;;
esac

#!/usr/bin/env bash
# Installs what is needed, checks the folder layers, builds everything the tests run with warnings as errors and
# runs all tests, then runs the core tests once more under AddressSanitizer and UndefinedBehaviorSanitizer. Each
# stage says how long it took, and the compiler cache says how many files it served.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

# Every folder of src/ includes only folders below it.
python3 scripts/check-layers.py

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

# The compiler cache: a file compiled before with the same flags, by any clone of the repository
# on this machine, is taken from it. Paths are hashed relative to the clone, so a fresh clone in
# another folder hits what the last one stored; the precompiled headers need the sloppiness. Every
# lookup hashes what the file includes, the precompiled headers (100 to 200 MB each) too: the inode
# cache hashes each of them once per clone instead of once per file (a build served whole from the
# cache takes 129 s instead of 289 s on two cores).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 CCACHE_INODECACHE=1 \
  CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
cache=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
mkdir -p build
export CCACHE_STATSLOG="$PWD/build/ccache-stats.log"
rm -f "$CCACHE_STATSLOG"
cache_served() {
  echo "-- compiler cache:$(ccache --show-log-stats 2>/dev/null | grep -E '^ *Hits:' | tr -s ' ' || true)"
  rm -f "$CCACHE_STATSLOG"
}

# Runs one stage and says how long it took.
stage() {
  local name="$1" started=$SECONDS
  shift
  "$@"
  echo "-- $name took $((SECONDS - started)) s"
}

# Everything the tests run; the benchmarks and the developer tools no test runs are left out.
stage "configure" cmake -S . -B build/ci -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRIK_WERROR=ON \
  -DTAVRIK_BUILD_BENCHMARKS=OFF -DTAVRIK_BUILD_TOOLS=OFF "${cache[@]}"
stage "build" cmake --build build/ci -j "$jobs"
cache_served
stage "tests" ctest --test-dir build/ci --output-on-failure -j "$jobs" --timeout 300

stage "sanitizer configure" cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVRIK_WERROR=ON \
  -DTAVRIK_SANITIZE=ON -DTAVRIK_CORE_TESTS_ONLY=ON "${cache[@]}"
stage "sanitizer build" cmake --build build/asan -j "$jobs"
cache_served
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  stage "sanitizer tests" ctest --test-dir build/asan --output-on-failure -j "$jobs" --timeout 600 -L core

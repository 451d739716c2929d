#!/usr/bin/env bash
# Re-verification benchmark: builds a fixture home whose Claude Code cache holds a make-tree.py
# tree of about 100,000 entries, then times, with a warm cache, the re-walk that proves the cache
# unchanged before a move to the Trash (AIStorageVerifyBench: one thread, every entry read and
# folded into the fingerprint) and the bare one-thread metadata walk of the same folder
# (walk-floor -t 1). Prints the median times, peak memory and the ratio the re-walk is held to:
# at most 1.25x the floor. Times are the walls both programs measure around their walk.
#
#   bench/ai-storage-verify-bench.sh [--files N] [--runs R] [--keep]
#
# BUILD_DIR (default: build/bench) is the build folder; the script configures it when
# needed and builds AIStorageVerifyBench there. TAVRIK_SHARED_BENCH
# names the folder with make-tree.py and walk-floor.c.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
source "$repo/bench/bench-lib.sh"
build="${BUILD_DIR:-$(default_bench_build "$repo")}"
files=92600
runs=5
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --files) files="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "usage: $0 [--files N] [--runs R] [--keep]" >&2; exit 2 ;;
  esac
done

shared="$(find_shared_bench "$repo" make-tree.py)"
bench="$build/bench/AIStorageVerifyBench"
build_bench_target "$build" AIStorageVerifyBench
make_bench_work tavrik-ai-verify-bench

cc -O2 -pthread -o "$work/walk-floor" "$shared/walk-floor.c"
home="$work/home"
cache="$home/.claude/cache"
echo "generating $files files in $cache ..."
python3 "$shared/make-tree.py" "$cache" --files "$files" --seed 11 >/dev/null
echo "entries: $(find "$cache" | wc -l)"

# Warm the cache once with both.
"$work/walk-floor" "$cache" -t 1 >/dev/null
"$bench" "$home" >/dev/null

: > "$work/results"
for run in $(seq "$runs"); do
  walled_run "$work/results" floor "$work/walk-floor" "$cache" -t 1
  walled_run "$work/results" verify "$bench" "$home"
done

echo "verify: $("$bench" "$home")"
echo "floor:  $("$work/walk-floor" "$cache" -t 1)"
print_medians "$work/results" floor verify
print_ratio "$work/results" verify floor 1.25

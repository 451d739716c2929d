#!/usr/bin/env bash
# Developer cleanup search benchmark: builds a developer's home with make-dev-home.py (2,000
# projects of all five kinds, 500,000 files), then times, with a warm cache, one whole developer
# cleanup search of it (DevCleanupScanBench: four-worker discovery, then up to four measuring
# workers) and the bare four-worker shared-stack metadata walk of the same home
# (walk-floor -t 4 -m share). Prints the median times, the search's peak memory and the limits
# it is held to: at most 1.25x the floor and 64 MiB. Times are the walls both programs measure
# around their walk (process start-up and library loading left out); peak memory is the whole
# process's.
#
#   bench/dev-cleanup-bench.sh [--projects N] [--files N] [--runs R] [--home DIR] [--keep]
#
# BUILD_DIR (default: build/bench) is the build folder; the script configures it when
# needed and builds DevCleanupScanBench there. TAVRIK_SHARED_BENCH
# names the folder with walk-floor.c (default: bench/generators).
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
source "$repo/bench/bench-lib.sh"
build="${BUILD_DIR:-$(default_bench_build "$repo")}"
projects=2000
files=500000
runs=5
home=""
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --projects) projects="$2"; shift 2 ;;
    --files) files="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --home) home="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "usage: $0 [--projects N] [--files N] [--runs R] [--home DIR] [--keep]" >&2; exit 2 ;;
  esac
done

shared="$(find_shared_bench "$repo" walk-floor.c)"
bench="$build/bench/DevCleanupScanBench"
build_bench_target "$build" DevCleanupScanBench
make_bench_work tavrik-dev-bench

cc -O2 -pthread -o "$work/walk-floor" "$shared/walk-floor.c"
if [ -z "$home" ]; then
  home="$work/home"
  echo "generating $projects projects with $files files in $home ..."
  python3 "$repo/bench/make-dev-home.py" "$home" --projects "$projects" --files "$files"
fi

# Warm the cache once with both.
"$work/walk-floor" "$home" -t 4 -m share >/dev/null
"$bench" "$home" >/dev/null

: > "$work/results"
for run in $(seq "$runs"); do
  walled_run "$work/results" floor "$work/walk-floor" "$home" -t 4 -m share
  walled_run "$work/results" search "$bench" "$home"
done

echo "search: $("$bench" "$home")"
echo "floor:  $("$work/walk-floor" "$home" -t 4 -m share)"
print_medians "$work/results" floor search
print_ratio "$work/results" search floor 1.25
print_peak "$work/results" search 64

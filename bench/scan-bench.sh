#!/usr/bin/env bash
# Scan benchmark: builds the synthetic tree (500,000 files by default) in a temporary folder
# outside the repository, then times side by side, one run of each in turn, the scanner entry
# (scan-dump --quiet: four workers, watching every folder for the session as it walks), the
# metadata-walk floor (walk-floor.c -t 4 -m tavrik -w: four workers handed the root's children as
# the scanner does, one inotify watch per folder) and, when installed, gdu -m 4 -n -p.
#
# Warm: the page cache holds the tree (one run of each first). Cold: the page cache is dropped
# before every run (`sync; echo 3 > /proc/sys/vm/drop_caches`, which needs root: the script
# uses sudo -n when it is not root, and leaves the cold runs out when neither works).
# Cold, the scanner runs a second time without reading folders ahead (scan-dump --read-ahead=never).
# Prints the median wall time and peak memory of each program, each figure beside its goal:
#   warm: scanner <= 1.10x the floor, <= 0.80x gdu, peak <= 40 MiB
#   cold: scanner <= 0.90x gdu (the floor's cold time shown beside it)
# and the load average before and after, since a busy machine moves every figure. Beside them,
# what a busy machine does not move: the page faults of each program (median of the runs) and
# the system calls of one run of the floor and of the scanner, by kind.
#
#   bench/scan-bench.sh [--files N] [--runs R] [--cold-runs C] [--tree DIR] [--keep]
#
# R warm runs of each (default 7), C cold runs of each (default 7; 0 leaves them out).
# BUILD_DIR (default: build/bench) is the build folder; the script configures it when
# needed and builds scan-dump there. TAVRIK_SHARED_BENCH names the
# folder with make-tree.py and walk-floor.c (default: bench/generators).
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
source "$repo/bench/bench-lib.sh"
build="${BUILD_DIR:-$(default_bench_build "$repo")}"
files=500000
runs=7
cold_runs=7
tree=""
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --files) files="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --cold-runs) cold_runs="$2"; shift 2 ;;
    --tree) tree="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "usage: $0 [--files N] [--runs R] [--cold-runs C] [--tree DIR] [--keep]" >&2; exit 2 ;;
  esac
done

shared="$(find_shared_bench "$repo" make-tree.py)"
scan_dump="$build/tools/scan-dump/scan-dump"
build_bench_target "$build" scan-dump
make_bench_work tavrik-bench

cc -O2 -pthread -o "$work/walk-floor" "$shared/walk-floor.c"
if [ -z "$tree" ]; then
  tree="$work/tree"
  echo "generating $files files into $tree ..."
  python3 "$shared/make-tree.py" "$tree" --files "$files"
fi

labels=(floor tavrik)
if command -v gdu >/dev/null 2>&1; then labels+=(gdu); else echo "gdu is not installed (apt-get install gdu); leaving it out"; fi
run_one() {  # run_one RESULTS LABEL
  case "$2" in
    floor) timed_run "$1" floor "$work/walk-floor" "$tree" -t 4 -m tavrik -w ;;
    tavrik) timed_run "$1" tavrik "$scan_dump" --quiet "$tree" ;;
    gdu) timed_run "$1" gdu gdu -m 4 -n -p "$tree" ;;
    tavrik-no-read-ahead) timed_run "$1" tavrik-no-read-ahead "$scan_dump" --quiet --read-ahead=never "$tree" ;;
  esac
}

drop_caches() {
  if [ "$(id -u)" -eq 0 ]; then
    sync && echo 3 > /proc/sys/vm/drop_caches
  else
    sync && echo 3 | sudo -n tee /proc/sys/vm/drop_caches >/dev/null
  fi
}
if [ "$cold_runs" -gt 0 ] && ! drop_caches 2>/dev/null; then
  echo "cannot drop the page cache (needs root or sudo -n); leaving the cold runs out"
  cold_runs=0
fi

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
# Warm: one run of each fills the cache, then the programs take turns.
for label in "${labels[@]}"; do run_one "$work/warmup" "$label"; done
: > "$work/warm"
for run in $(seq "$runs"); do
  for label in "${labels[@]}"; do run_one "$work/warm" "$label"; done
done
: > "$work/cold"
# Cold, the scanner also runs without reading folders ahead of its walks, to show what that buys.
cold_labels=("${labels[@]}" tavrik-no-read-ahead)
for run in $(seq "$cold_runs"); do
  for label in "${cold_labels[@]}"; do
    drop_caches
    run_one "$work/cold" "$label"
  done
done
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"

echo "tree: $("$scan_dump" --quiet "$tree")"
# Every run pays for loading the libraries scan-dump needs; Qt is not among them.
if readelf -d "$scan_dump" | grep -q 'NEEDED.*libQt6'; then
  echo "note: scan-dump loads Qt, which adds its start (several milliseconds) to every run"
fi
echo "floor: $("$work/walk-floor" "$tree" -t 4 -m tavrik -w)"
echo "warm, $runs runs of each:"
print_medians "$work/warm" "${labels[@]}"
print_ratio "$work/warm" tavrik floor 1.10
[[ " ${labels[*]} " == *" gdu "* ]] && print_ratio "$work/warm" tavrik gdu 0.80
print_peak "$work/warm" tavrik 40
if [ "$cold_runs" -gt 0 ]; then
  echo "cold (page cache dropped before each run), $cold_runs runs of each:"
  print_medians "$work/cold" "${cold_labels[@]}"
  [[ " ${labels[*]} " == *" gdu "* ]] && print_ratio "$work/cold" tavrik gdu 0.90
  print_ratio "$work/cold" tavrik floor -
fi

if command -v strace >/dev/null 2>&1; then
  for label in floor tavrik; do
    case "$label" in
      floor) command=("$work/walk-floor" "$tree" -t 4 -m tavrik -w) ;;
      tavrik) command=("$scan_dump" --quiet "$tree") ;;
    esac
    strace -f -c -o "$work/strace" "${command[@]}" >/dev/null
    echo "system calls of one $label run (stat, open, listing, watches, memory):"
    grep -E 'fstatat|statx|openat|getdents|inotify_add_watch|mprotect|futex' "$work/strace" | awk '{print "  " $NF ": " $4}'
    # A stat through an open descriptor (fstat) counts as newfstatat too, but looks up no name.
    strace -f -e trace=newfstatat,statx -o "$work/stats" "${command[@]}" >/dev/null
    echo "  of those stats, through a descriptor: $(grep -c AT_EMPTY_PATH "$work/stats" || true)"
  done
fi

#!/usr/bin/env bash
# Scan benchmark: builds the synthetic tree (500,000 files by default) in a temporary folder
# outside the repository, then times, side by side and with a warm cache, the scanner entry
# (scan-dump --quiet, four workers, watching every folder for the session as it walks), the
# four-worker metadata walk that hands out the root's children as the scanner does and adds one
# inotify watch per folder (walk-floor.c -t 4 -m tavrik -w) and, when installed, gdu -m 4 -n
# -p. Prints the median wall time and peak memory of each and the ratios the scanner is held
# to: at most 1.25x the floor, no slower than gdu, at most 64 MiB.
#
#   bench/scan-bench.sh [--files N] [--runs R] [--tree DIR] [--keep]
#
# BUILD_DIR (default: build) must hold a built tools/scan-dump. TAVRIK_SHARED_BENCH names the
# folder with make-tree.py and walk-floor.c (default: ../shared/bench beside the checkout's
# parent).
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$repo/build}"
files=500000
runs=5
tree=""
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --files) files="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --tree) tree="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "usage: $0 [--files N] [--runs R] [--tree DIR] [--keep]" >&2; exit 2 ;;
  esac
done

shared="${TAVRIK_SHARED_BENCH:-}"
if [ -z "$shared" ]; then
  for candidate in "$repo/../shared/bench" "$repo/../../shared/bench"; do
    if [ -f "$candidate/make-tree.py" ]; then shared="$candidate"; break; fi
  done
fi
[ -f "$shared/make-tree.py" ] || { echo "make-tree.py not found; set TAVRIK_SHARED_BENCH" >&2; exit 1; }
scan_dump="$build/tools/scan-dump/scan-dump"
[ -x "$scan_dump" ] || { echo "build scan-dump first ($scan_dump)" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/tavrik-bench-XXXXXX")"
cleanup() {
  if [ "$keep" = 1 ]; then echo "kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

cc -O2 -pthread -o "$work/walk-floor" "$shared/walk-floor.c"
if [ -z "$tree" ]; then
  tree="$work/tree"
  echo "generating $files files into $tree ..."
  python3 "$shared/make-tree.py" "$tree" --files "$files"
fi

have_gdu=0
if command -v gdu >/dev/null 2>&1; then have_gdu=1; else echo "gdu is not installed (apt-get install gdu); skipping it"; fi

floor=("$work/walk-floor" "$tree" -t 4 -m tavrik -w)

# Warm the cache once with every tool.
"${floor[@]}" >/dev/null
"$scan_dump" --quiet "$tree" >/dev/null
[ "$have_gdu" = 1 ] && gdu -m 4 -n -p "$tree" >/dev/null

measure() {  # label command... ; appends "label seconds kib" to the results file
  local label="$1"; shift
  /usr/bin/time -f "$label %e %M" -a -o "$work/results" "$@" >/dev/null
}
: > "$work/results"
for run in $(seq "$runs"); do
  measure floor "${floor[@]}"
  measure tavrik "$scan_dump" --quiet "$tree"
  [ "$have_gdu" = 1 ] && measure gdu gdu -m 4 -n -p "$tree"
done

echo "tree: $("$scan_dump" --quiet "$tree")"
echo "floor: $("${floor[@]}")"
python3 - "$work/results" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    parts = line.split()
    if len(parts) == 3 and parts[0] in ("floor", "tavrik", "gdu"):
        rows.setdefault(parts[0], []).append((float(parts[1]), int(parts[2])))
med = {k: (statistics.median(t for t, _ in v), max(m for _, m in v)) for k, v in rows.items()}
for name in ("floor", "tavrik", "gdu"):
    if name in med:
        times = ", ".join(f"{t:.2f}" for t, _ in rows[name])
        print(f"{name:7s} median {med[name][0]:.3f} s   peak {med[name][1] / 1024:.1f} MiB   runs: {times}")
t = med["tavrik"][0]
print(f"tavrik / floor = {t / med['floor'][0]:.2f} (target <= 1.25)")
if "gdu" in med:
    print(f"tavrik / gdu   = {t / med['gdu'][0]:.2f} (target <= 1.00)")
print(f"tavrik peak memory {med['tavrik'][1] / 1024:.1f} MiB (target <= 64)")
PY

if command -v strace >/dev/null 2>&1; then
  strace -f -c -o "$work/strace" "$scan_dump" --quiet "$tree" >/dev/null
  echo "system calls of one scan (stat, open, listing):"
  grep -E 'fstatat|statx|openat|getdents' "$work/strace" | awk '{print "  " $NF ": " $4}'
fi

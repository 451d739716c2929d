#!/usr/bin/env bash
# Duplicate search benchmark, side by side and with a warm cache:
#  1. the duplicate corpus of gen-dups.c (2,000 files, about 5.9 GB, 252 groups): the whole search
#     (duplicate-dump --quiet) against `jdupes -r -q` and `rmlint`, when installed. Prints their
#     median wall times and peak memory, the ratios the search is held to (at most 1.5x jdupes,
#     at most 0.75x rmlint), and checks the groups against the generator's printed truth and
#     against jdupes's sets (no false positive, none missed);
#  2. the 500,000-file tree of make-tree.py: the collection phase alone (duplicate-dump
#     --collect-only) against the bare four-worker walk (walk-floor -t 4 -m share), both timed by
#     the wall they print around their walk; held to at most 1.25x.
#
#   bench/dup-bench.sh [--runs R] [--corpus DIR] [--tree DIR] [--files N] [--skip-tree] [--keep]
#
# The comparison tools are not build dependencies; install them for the run with
# `apt-get install jdupes rmlint`. BUILD_DIR (default: build/bench) is the build folder; the
# script configures it when needed and builds duplicate-dump there. TAVRIK_SHARED_BENCH names the
# folder with gen-dups.c, make-tree.py and walk-floor.c (default: bench/generators). The corpus
# needs about 6 GB and the tree about 2 GB of free space under TMPDIR.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
source "$repo/bench/bench-lib.sh"
build="${BUILD_DIR:-$(default_bench_build "$repo")}"
runs=5
corpus=""
tree=""
files=500000
skip_tree=0
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --corpus) corpus="$2"; shift 2 ;;
    --tree) tree="$2"; shift 2 ;;
    --files) files="$2"; shift 2 ;;
    --skip-tree) skip_tree=1; shift ;;
    --keep) keep=1; shift ;;
    *) echo "usage: $0 [--runs R] [--corpus DIR] [--tree DIR] [--files N] [--skip-tree] [--keep]" >&2; exit 2 ;;
  esac
done

shared="$(find_shared_bench "$repo" gen-dups.c)"
dump="$build/tools/duplicate-dump/duplicate-dump"
build_bench_target "$build" duplicate-dump
make_bench_work tavrik-dup-bench

cc -O2 -o "$work/gen-dups" "$shared/gen-dups.c"
cc -O2 -pthread -o "$work/walk-floor" "$shared/walk-floor.c"

if [ -z "$corpus" ]; then
  corpus="$work/corpus"
  echo "generating the duplicate corpus into $corpus ..."
  "$work/gen-dups" "$corpus" > "$work/truth"
else
  # The generator is deterministic: print the truth of the default corpus without keeping it.
  "$work/gen-dups" "$work/truth-corpus" > "$work/truth"
  rm -rf "$work/truth-corpus"
fi
echo "truth: $(cat "$work/truth")"

have_jdupes=0; have_rmlint=0
if command -v jdupes >/dev/null 2>&1; then have_jdupes=1; else echo "jdupes is not installed (apt-get install jdupes); skipping it"; fi
if command -v rmlint >/dev/null 2>&1; then have_rmlint=1; else echo "rmlint is not installed (apt-get install rmlint); skipping it"; fi
# rmlint writes its reports into the working folder: keep them in the scratch folder.
corpus="$(realpath "$corpus")"
[ -n "$tree" ] && tree="$(realpath "$tree")"
cd "$work"

# Warm the cache with every tool.
cat "$corpus"/*/*/* > /dev/null
"$dump" --quiet "$corpus" > /dev/null
[ "$have_jdupes" = 1 ] && jdupes -r -q "$corpus" > /dev/null
[ "$have_rmlint" = 1 ] && rmlint -o fdupes:/dev/null "$corpus"

: > "$work/results"
for run in $(seq "$runs"); do
  timed_run "$work/results" tavrik "$dump" --quiet "$corpus"
  [ "$have_jdupes" = 1 ] && timed_run "$work/results" jdupes jdupes -r -q "$corpus"
  [ "$have_rmlint" = 1 ] && timed_run "$work/results" rmlint rmlint -o fdupes:/dev/null "$corpus"
done
echo "search: $("$dump" --quiet "$corpus")"
print_medians "$work/results" tavrik jdupes rmlint
[ "$have_jdupes" = 1 ] && print_ratio "$work/results" tavrik jdupes 1.5
[ "$have_rmlint" = 1 ] && print_ratio "$work/results" tavrik rmlint 0.75

# Groups against the generator's truth and jdupes's sets: each set as its sorted paths.
"$dump" "$corpus" > "$work/groups"
[ "$have_jdupes" = 1 ] && jdupes -r -q "$corpus" > "$work/jdupes"
python3 - "$work/groups" "$work/truth" "$corpus" "${have_jdupes}" "$work/jdupes" <<'PY'
import os, sys
groups_file, truth_file, corpus, have_jdupes, jdupes_file = sys.argv[1:]
truth = dict(item.split("=") for item in open(truth_file).read().split())
groups, current, sizes = [], None, []
for line in open(groups_file, encoding="utf-8", errors="surrogateescape"):
    if line.startswith("group "):
        current = []
        groups.append(current)
        sizes.append(int(line.split()[5]))
    elif line.startswith("  ") and current is not None:
        current.append(os.path.normpath(line[2:].rstrip("\n")))
ours = {tuple(sorted(group)) for group in groups}
redundant_files = sum(len(group) - 1 for group in groups)
redundant_bytes = sum((len(group) - 1) * size for group, size in zip(groups, sizes))
ok = (len(groups) == int(truth["dup_groups"]) and redundant_files == int(truth["redundant_files"])
      and redundant_bytes == int(truth["redundant_bytes"]))
print(f"truth: {len(groups)} groups, {redundant_files} redundant files, {redundant_bytes} redundant bytes: "
      + ("match" if ok else "MISMATCH"))
if have_jdupes == "1":
    sets, current = [], []
    for line in open(jdupes_file, encoding="utf-8", errors="surrogateescape"):
        line = line.rstrip("\n")
        if line:
            current.append(os.path.normpath(os.path.abspath(line)))
        elif current:
            sets.append(tuple(sorted(current))); current = []
    if current:
        sets.append(tuple(sorted(current)))
    theirs = set(sets)
    ours_abs = {tuple(sorted(os.path.normpath(os.path.abspath(p)) for p in group)) for group in ours}
    extra, missed = ours_abs - theirs, theirs - ours_abs
    print(f"jdupes: {len(theirs)} sets; false positives {len(extra)}, missed {len(missed)}: "
          + ("match" if not extra and not missed else "MISMATCH"))
    ok = ok and not extra and not missed
sys.exit(0 if ok else 1)
PY

[ "$skip_tree" = 1 ] && exit 0

# Collection alone against the floor walk, each timed by the wall it prints.
if [ -z "$tree" ]; then
  tree="$work/tree"
  echo "generating $files files into $tree ..."
  python3 "$shared/make-tree.py" "$tree" --files "$files" > /dev/null
fi
"$work/walk-floor" "$tree" -t 4 -m share > /dev/null
"$dump" --collect-only "$tree" > /dev/null
: > "$work/walks"
for run in $(seq "$runs"); do
  walled_run "$work/walks" floor "$work/walk-floor" "$tree" -t 4 -m share
  walled_run "$work/walks" collect "$dump" --collect-only "$tree"
done
echo "collection: $("$dump" --collect-only "$tree")"
echo "floor:      $("$work/walk-floor" "$tree" -t 4 -m share)"
print_medians "$work/walks" floor collect
print_ratio "$work/walks" collect floor 1.25

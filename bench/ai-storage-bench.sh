#!/usr/bin/env bash
# AI storage scan benchmark: builds a fixture home whose 21 home-based known-tool locations
# (Ollama, LM Studio, Cursor, Claude Code, Codex, Gemini CLI and Hugging Face folders; the
# Library locations stay absent as on any Linux home) each hold a make-tree.py tree, 200,000
# files in all, then times, with a warm cache, one AI storage scan of that home
# (AIStorageScanBench, up to four workers) and the bare four-worker metadata walk of the same
# home (walk-floor -t 4 -m tavrik). Prints the median times, peak memory and the ratio the scan
# is held to: at most 1.25x the floor. Times are the walls both programs measure around their
# walk (process start-up and library loading left out); peak memory is the whole process's.
#
#   bench/ai-storage-bench.sh [--files N] [--runs R] [--home DIR] [--keep]
#
# BUILD_DIR (default: build/bench) is the build folder; the script configures it when
# needed and builds AIStorageScanBench there. TAVRIK_SHARED_BENCH
# names the folder with make-tree.py and walk-floor.c (default: bench/generators).
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
source "$repo/bench/bench-lib.sh"
build="${BUILD_DIR:-$(default_bench_build "$repo")}"
files=200000
runs=5
home=""
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --files) files="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --home) home="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "usage: $0 [--files N] [--runs R] [--home DIR] [--keep]" >&2; exit 2 ;;
  esac
done

shared="$(find_shared_bench "$repo" make-tree.py)"
bench="$build/bench/AIStorageScanBench"
build_bench_target "$build" AIStorageScanBench
make_bench_work tavrik-ai-bench

cc -O2 -pthread -o "$work/walk-floor" "$shared/walk-floor.c"
locations=(
  .ollama/models .ollama/logs
  .lmstudio/models .lmstudio/conversations .lmstudio/logs .cache/lm-studio .lmstudio
  .cursor
  .claude/projects .claude/sessions .claude/cache .claude/paste-cache .claude/telemetry .claude
  .codex/sessions .codex/archived_sessions .codex/cache .codex/log .codex
  .gemini/tmp
  .cache/huggingface
)
if [ -z "$home" ]; then
  home="$work/home"
  count=${#locations[@]}
  echo "generating $files files in $count locations of $home ..."
  for index in "${!locations[@]}"; do
    share=$(( files / count + (index < files % count ? 1 : 0) ))
    python3 "$shared/make-tree.py" "$home/${locations[$index]}" --files "$share" --seed $(( 7 + index )) >/dev/null
  done
fi

# Warm the cache once with both.
"$work/walk-floor" "$home" -t 4 -m tavrik >/dev/null
"$bench" "$home" >/dev/null

: > "$work/results"
for run in $(seq "$runs"); do
  walled_run "$work/results" floor "$work/walk-floor" "$home" -t 4 -m tavrik
  walled_run "$work/results" scan "$bench" "$home"
done

echo "scan:  $("$bench" "$home")"
echo "floor: $("$work/walk-floor" "$home" -t 4 -m tavrik)"
print_medians "$work/results" floor scan
print_ratio "$work/results" scan floor 1.25

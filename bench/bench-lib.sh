# Shared pieces of the benchmark scripts; source it from bash with `set -euo pipefail`.
#
#   shared="$(find_shared_bench "$repo" make-tree.py)"   # the folder with the tree and corpus generators
#   build_bench_target "$build" scan-dump                # configures and builds what a script times
#   make_bench_work tavrik-bench                         # sets `work` and its EXIT trap
#   timed_run "$work/results" label command...           # appends "label seconds kib faults"
#   walled_run "$work/results" label command...          # the same with the wall it prints
#   print_medians "$work/results" label...               # median time and peak memory per label
#   print_ratio "$work/results" label base 1.25          # ratio of two median times ("-": no goal)
#                                                        and the median ratio run by run
#   print_peak "$work/results" label 64                  # peak memory of a label

# The folder with the generators and the walk floor (TAVRIK_SHARED_BENCH, else bench/generators)
# that holds `file`; exits when there is none.
find_shared_bench() {
  local repo="$1" file="$2" shared="${TAVRIK_SHARED_BENCH:-$1/bench/generators}"
  [ -f "$shared/$file" ] || { echo "$file not found in $shared" >&2; exit 1; }
  echo "$shared"
}

# The build folder the benchmark scripts use unless BUILD_DIR names another: a Release build with
# the benchmarks and the developer tools, which the test command leaves out.
default_bench_build() {
  echo "$1/build/bench"
}

# Configures `build` when it has not been configured and builds `target` in it, so a script
# times what the checkout holds.
build_bench_target() {
  local build="$1" target="$2" repo
  repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DTAVRIK_BUILD_BENCHMARKS=ON -DTAVRIK_BUILD_TOOLS=ON > /dev/null
  fi
  cmake --build "$build" -j "$(nproc)" --target "$target" > /dev/null
}

# Sets `work` to a new temporary folder outside the repository, removed when the script exits
# unless `keep` is 1 then.
make_bench_work() {
  work="$(mktemp -d "${TMPDIR:-/tmp}/$1-XXXXXX")"
  trap 'if [ "${keep:-0}" = 1 ]; then echo "kept: $work"; else rm -rf "$work"; fi' EXIT
}

timed_run() {
  local results="$1" label="$2"; shift 2
  /usr/bin/time -f "$label %e %M %R" -a -o "$results" "$@" >/dev/null
}

# Like timed_run, with the wall the program prints ("wall=S") instead of the process's time, so
# that process start-up and library loading are left out. Needs `work`.
walled_run() {
  local results="$1" label="$2"; shift 2
  /usr/bin/time -f "%M" -o "$work/memory" "$@" > "$work/output"
  echo "$label $(grep -o 'wall=[0-9.]*' "$work/output" | cut -d= -f2) $(tail -n 1 "$work/memory")" >> "$results"
}

# Prints "label median … peak … runs: …" for each label, in the order given.
print_medians() {
  local results="$1"; shift
  python3 - "$results" "$@" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    parts = line.split()
    if len(parts) >= 3:
        faults = int(parts[3]) if len(parts) > 3 else None
        rows.setdefault(parts[0], []).append((float(parts[1]), int(parts[2]), faults))
for name in sys.argv[2:]:
    if name not in rows:
        continue
    times = ", ".join(f"{t:.2f}" for t, _, _ in rows[name])
    median = statistics.median(t for t, _, _ in rows[name])
    peak = max(m for _, m, _ in rows[name]) / 1024
    # Page faults stay put while other work moves the times: each costs the walk a trap.
    counted = [f for _, _, f in rows[name] if f is not None]
    faults = f"   page faults {statistics.median(counted):.0f}" if counted else ""
    print(f"{name:7s} median {median:.3f} s   peak {peak:.1f} MiB{faults}   runs: {times}")
PY
}

# "name / base = ratio (target <= target)" of the median times of two labels.
print_ratio() {
  python3 - "$@" <<'PY'
import statistics, sys
results, name, base, target = sys.argv[1:]
rows = [line.split() for line in open(results)]
times = lambda label: [float(r[1]) for r in rows if len(r) >= 3 and r[0] == label]
goal = "" if target == "-" else f" (target <= {target})"
# Beside it, the median of the ratios run by run: the programs take turns, so the two runs of a
# pair met the machine in much the same state, which a machine that changes speed moves less.
pairs = [a / b for a, b in zip(times(name), times(base))]
print(f"{name} / {base} = {statistics.median(times(name)) / statistics.median(times(base)):.2f}{goal}"
      f", run by run {statistics.median(pairs):.2f}")
PY
}

# "name peak memory … MiB (target <= target)".
print_peak() {
  python3 - "$@" <<'PY'
import sys
results, name, target = sys.argv[1:]
peak = max(int(r[2]) for r in (line.split() for line in open(results)) if len(r) >= 3 and r[0] == name)
print(f"{name} peak memory {peak / 1024:.1f} MiB (target <= {target})")
PY
}

#!/usr/bin/env bash
# The engine benchmark: runs every workload in workloads/ with our engine
# (zv_bench_vm, without and with a line hook) and with Debian's lua5.4,
# checks that both print the same checksum, and prints the time ratios
# ours/lua5.4 (the best CPU time of ZV_BENCH_RUNS runs each, default 5).
#
#   bench/vm/run.sh [build directory]     (default: build/bench)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build/bench}
driver=$build/bench/vm/zv_bench_vm
lua=${LUA:-lua5.4}
runs=${ZV_BENCH_RUNS:-5}

if [ ! -x "$driver" ]; then
  echo "run.sh: $driver not found; build the preset bench first" >&2
  exit 1
fi
if ! command -v "$lua" >/dev/null; then
  echo "run.sh: $lua not found (scripts/install-deps installs it)" >&2
  exit 1
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# best_time <expected output file> <command...>: runs the command $runs
# times and prints its best CPU time (user + system) in seconds, which other
# work on the machine disturbs less than the wall time; fails when an output
# differs from the expected one.
best_time() {
  local expected=$1
  shift
  local best=""
  local TIMEFORMAT='%3U %3S'
  for ((r = 0; r < runs; r++)); do
    if ! { time "$@" >"$tmp/out" 2>"$tmp/err"; } 2>"$tmp/time"; then
      echo "run.sh: $* failed: $(head -c 300 "$tmp/err")" >&2
      return 1
    fi
    if ! cmp -s "$tmp/out" "$expected"; then
      echo "run.sh: $* printed '$(head -c 200 "$tmp/out")', lua5.4 printed '$(head -c 200 "$expected")'" >&2
      return 1
    fi
    local t
    t=$(awk '{ printf "%.3f", $1 + $2 }' "$tmp/time")
    if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
  done
  echo "$best"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'; }

status=0
over=0
printf '%-10s %9s %9s %7s %11s %7s\n' workload lua5.4 ours ratio "ours+hook" ratio
for script in "$here"/workloads/*.zvs; do
  name=$(basename "$script" .zvs)
  luascript=${script%.zvs}.lua
  if ! "$lua" "$luascript" >"$tmp/expected"; then
    echo "run.sh: $name: lua5.4 failed" >&2
    status=1
    continue
  fi
  if ! tl=$(best_time "$tmp/expected" "$lua" "$luascript") ||
     ! tz=$(best_time "$tmp/expected" "$driver" "$script") ||
     ! th=$(best_time "$tmp/expected" "$driver" --hook "$script"); then
    echo "run.sh: $name: no comparison" >&2
    status=1
    continue
  fi
  r=$(ratio "$tz" "$tl")
  rh=$(ratio "$th" "$tl")
  mark=""
  if awk -v r="$r" 'BEGIN { exit !(r > 1.0) }'; then mark="  (above 1.0)"; over=1; fi
  printf '%-10s %9s %9s %7s %11s %7s%s\n' "$name" "$tl" "$tz" "$r" "$th" "$rh" "$mark"
done
echo "CPU seconds, best of $runs runs; ratio = ours / lua5.4; goal: at most 1.0 without the hook"
if [ "$over" -ne 0 ]; then echo "some workloads are slower than lua5.4"; fi
exit $status

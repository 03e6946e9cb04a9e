#!/usr/bin/env bash
# The engine benchmark: runs every workload in workloads/ with our engine
# (zv_bench_vm, without and with a line hook) and with Debian's lua5.4,
# checks that both print the same checksum, and prints the time ratios
# ours/lua5.4 (the best of ZV_BENCH_RUNS runs each, default 3).
#
#   bench/vm/run.sh [build directory]     (default: build/bench)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build/bench}
driver=$build/bench/vm/zv_bench_vm
lua=${LUA:-lua5.4}
runs=${ZV_BENCH_RUNS:-3}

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
# times and prints the best wall time in seconds; fails when an output
# differs from the expected one.
best_time() {
  local expected=$1
  shift
  local best=""
  for ((r = 0; r < runs; r++)); do
    local start end
    start=$(date +%s%N)
    "$@" >"$tmp/out"
    end=$(date +%s%N)
    if ! cmp -s "$tmp/out" "$expected"; then
      echo "run.sh: $* printed '$(head -c 200 "$tmp/out")', lua5.4 printed '$(head -c 200 "$expected")'" >&2
      return 1
    fi
    local t=$((end - start))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  awk -v ns="$best" 'BEGIN { printf "%.3f", ns / 1e9 }'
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
    echo "run.sh: $name: checksums differ" >&2
    status=1
    continue
  fi
  r=$(ratio "$tz" "$tl")
  rh=$(ratio "$th" "$tl")
  mark=""
  if awk -v r="$r" 'BEGIN { exit !(r > 1.0) }'; then mark="  (above 1.0)"; over=1; fi
  printf '%-10s %9s %9s %7s %11s %7s%s\n' "$name" "$tl" "$tz" "$r" "$th" "$rh" "$mark"
done
echo "times in seconds, best of $runs; ratio = ours / lua5.4; goal: at most 1.0 without the hook"
if [ "$over" -ne 0 ]; then echo "some workloads are slower than lua5.4"; fi
exit $status

#!/usr/bin/env bash
# The engine benchmark: runs every workload in workloads/ with Debian's
# lua5.4 and with our engine in three configurations, checks that all print
# the same checksum, and prints the time ratios ours/lua5.4 (the best CPU time
# of ZV_BENCH_RUNS runs each, default 5, less the start-up: the best time of
# an empty script in the same configuration):
#
#   bare    zv_bench_vm: the engine alone, no hook
#   hook    zv_bench_vm --hook: a line hook that traces every step, as a
#           debugger's would
#   player  the real ZorvanePlayer on the workload made an applet by zvc,
#           with its event pump installed as it always is (print is the
#           player's DebugPrint there)
#
#   bench/vm/run.sh [build directory]     (default: build/bench)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build/bench}
driver=$build/bench/vm/zv_bench_vm
player=$build/player/ZorvanePlayer
zvc=$build/tools/zvc/zvc
lua=${LUA:-lua5.4}
runs=${ZV_BENCH_RUNS:-5}

for program in "$driver" "$player" "$zvc"; do
  if [ ! -x "$program" ]; then
    echo "run.sh: $program not found; build the preset bench first" >&2
    exit 1
  fi
done
if ! command -v "$lua" >/dev/null; then
  echo "run.sh: $lua not found (scripts/install-deps installs it)" >&2
  exit 1
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# best_time <expected output file> <command...>: runs the command $runs
# times and prints its best CPU time (user + system) in seconds, which other
# work on the machine disturbs less than the wall time; fails when an output
# differs from the expected one (tabs and blanks count as the same: the
# player's DebugPrint separates its arguments with a blank, print with a tab).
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
    if ! cmp -s <(tr '\t' ' ' <"$tmp/out") <(tr '\t' ' ' <"$expected"); then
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
less() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; printf "%.3f", (d > 0.001) ? d : 0.001 }'; }

# applet <script.zvs> <applet>: the workload as an applet for the player, its
# print being the player's DebugPrint.
applet() {
  { echo 'print = debugprint'; cat "$1"; } >"$tmp/applet.zvs"
  "$zvc" -n "@$(basename "$1")" -o "$tmp/applet.zvb" -a "$2" "$tmp/applet.zvs" >/dev/null
}

# The start-up of each configuration: an empty script.
echo 'print("")' >"$tmp/empty.zvs"
cp "$tmp/empty.zvs" "$tmp/empty.lua"
echo >"$tmp/empty.expected"
applet "$tmp/empty.zvs" "$tmp/empty.zva"
sl=$(best_time "$tmp/empty.expected" "$lua" "$tmp/empty.lua")
sz=$(best_time "$tmp/empty.expected" "$driver" "$tmp/empty.zvs")
sh=$(best_time "$tmp/empty.expected" "$driver" --hook "$tmp/empty.zvs")
sp=$(best_time "$tmp/empty.expected" "$player" "$tmp/empty.zva")

status=0
over=0
printf '%-10s %8s %8s %6s %8s %6s %8s %6s\n' workload lua5.4 bare ratio hook ratio player ratio
for script in "$here"/workloads/*.zvs; do
  name=$(basename "$script" .zvs)
  luascript=${script%.zvs}.lua
  if ! "$lua" "$luascript" >"$tmp/expected"; then
    echo "run.sh: $name: lua5.4 failed" >&2
    status=1
    continue
  fi
  if ! applet "$script" "$tmp/$name.zva" ||
     ! tl=$(best_time "$tmp/expected" "$lua" "$luascript") ||
     ! tz=$(best_time "$tmp/expected" "$driver" "$script") ||
     ! th=$(best_time "$tmp/expected" "$driver" --hook "$script") ||
     ! tp=$(best_time "$tmp/expected" "$player" "$tmp/$name.zva"); then
    echo "run.sh: $name: no comparison" >&2
    status=1
    continue
  fi
  tl=$(less "$tl" "$sl")
  tz=$(less "$tz" "$sz")
  th=$(less "$th" "$sh")
  tp=$(less "$tp" "$sp")
  r=$(ratio "$tz" "$tl")
  rh=$(ratio "$th" "$tl")
  rp=$(ratio "$tp" "$tl")
  mark=""
  if awk -v r="$r" -v p="$rp" 'BEGIN { exit !(r > 1.0 || p > 1.0) }'; then mark="  (above 1.0)"; over=1; fi
  printf '%-10s %8s %8s %6s %8s %6s %8s %6s%s\n' "$name" "$tl" "$tz" "$r" "$th" "$rh" "$tp" "$rp" "$mark"
done
echo "CPU seconds less start-up (lua5.4 $sl, bare $sz, hook $sh, player $sp), best of $runs runs"
echo "ratio = ours / lua5.4; goal: at most 1.0 bare and through the player"
if [ "$over" -ne 0 ]; then echo "some workloads are slower than lua5.4"; fi
exit $status

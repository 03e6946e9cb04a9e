#!/usr/bin/env bash
# The engine benchmark: runs every workload in workloads/ with Debian's
# lua5.4 and with our engine in three configurations, checks that all print
# the same checksum, and prints the time ratios ours/lua5.4 (the best CPU time
# of ZV_BENCH_RUNS runs each, default 5, the four configurations taking turns,
# less the start-up: the best time of an empty script in the same
# configuration):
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
player=$build/app/ZorvanePlayer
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

# one_time <expected output file> <command...>: runs the command once and
# prints its CPU time (user + system) in seconds, which other work on the
# machine disturbs less than the wall time; fails when the output differs
# from the expected one (tabs and blanks count as the same: the player's
# DebugPrint separates its arguments with a blank, print with a tab).
one_time() {
  local expected=$1
  shift
  local TIMEFORMAT='%3U %3S'
  if ! { time "$@" >"$tmp/out" 2>"$tmp/err"; } 2>"$tmp/time"; then
    echo "run.sh: $* failed: $(head -c 300 "$tmp/err")" >&2
    return 1
  fi
  if ! cmp -s <(tr '\t' ' ' <"$tmp/out") <(tr '\t' ' ' <"$expected"); then
    echo "run.sh: $* printed '$(head -c 200 "$tmp/out")', lua5.4 printed '$(head -c 200 "$expected")'" >&2
    return 1
  fi
  awk '{ printf "%.3f", $1 + $2 }' "$tmp/time"
}

lower() { awk -v t="$1" -v b="$2" 'BEGIN { print (b == "" || t < b) ? t : b }'; }

# best_times <expected> <script.lua> <script.zvs> <applet.zva>: the best of
# $runs runs of lua5.4, the bare engine, the hooked engine and the player,
# run in turn round after round, so that a burst of other work on the
# machine falls on all four alike. Prints the four times.
best_times() {
  local expected=$1 luascript=$2 script=$3 app=$4
  local bl="" bz="" bh="" bp="" t
  for ((r = 0; r < runs; r++)); do
    t=$(one_time "$expected" "$lua" "$luascript") || return 1
    bl=$(lower "$t" "$bl")
    t=$(one_time "$expected" "$driver" "$script") || return 1
    bz=$(lower "$t" "$bz")
    t=$(one_time "$expected" "$driver" --hook "$script") || return 1
    bh=$(lower "$t" "$bh")
    t=$(one_time "$expected" "$player" "$app") || return 1
    bp=$(lower "$t" "$bp")
  done
  echo "$bl $bz $bh $bp"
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
if ! startup=$(best_times "$tmp/empty.expected" "$tmp/empty.lua" "$tmp/empty.zvs" "$tmp/empty.zva"); then
  echo "run.sh: the empty script does not run everywhere" >&2
  exit 1
fi
read -r sl sz sh sp <<<"$startup"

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
     ! times=$(best_times "$tmp/expected" "$luascript" "$script" "$tmp/$name.zva"); then
    echo "run.sh: $name: no comparison" >&2
    status=1
    continue
  fi
  read -r tl tz th tp <<<"$times"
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

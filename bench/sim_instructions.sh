#!/usr/bin/env bash
# Instructions per game of quindaro-sim on one thread, with the display-only ticks computed
# when observed (the default) and with --every-tick, counted exactly by callgrind (this machine
# has no hardware counters for perf stat). Two run lengths per path; their difference, over
# the difference in games, leaves out what starting and reporting cost.
#
#   bash bench/sim_instructions.sh [path/to/quindaro-sim] [games]
set -euo pipefail
sim="${1:-build-test/src/sim/quindaro-sim}"
games="${2:-10000}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# Callgrind's count of instructions for one run.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$out/cg" "$sim" --games "$1" --sessions 1 \
    --jobs 1 --quiet "${@:2}" >/dev/null 2>"$out/log"
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$out/log"
}

printf '%-28s %14s\n' "path" "instructions/game"
for path in observed every-tick; do
  flags=()
  [[ $path == every-tick ]] && flags=(--every-tick)
  short="$(instructions 2000 "${flags[@]}")"
  long="$(instructions $((2000 + games)) "${flags[@]}")"
  printf '%-28s %14d\n' "$path" $(((long - short) / games))
done

#!/usr/bin/env bash
# Instructions per game of quindaro-sim on one thread, with the display-only ticks computed
# when observed (the default) and with --every-tick (its yardstick, and the ratio of the two),
# counted exactly by callgrind (this machine has no hardware counters for perf stat). Two run
# lengths per path; their difference, over the difference in games, leaves out what starting
# and reporting cost. Instruction counts do not vary with the machine's load: they are the
# figure a change of the core's speed is judged by.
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

declare -A per_game
printf '%-28s %18s\n' "path" "instructions/game"
for path in observed every-tick; do
  flags=()
  [[ $path == every-tick ]] && flags=(--every-tick)
  short="$(instructions 2000 "${flags[@]}")"
  long="$(instructions $((2000 + games)) "${flags[@]}")"
  per_game[$path]=$(((long - short) / games))
  printf '%-28s %18d\n' "$path" "${per_game[$path]}"
done
# The default path beside its yardstick, every tick played, in the same run.
printf '%-28s %18s\n' "every-tick / observed" \
  "$(awk -v e="${per_game[every-tick]}" -v o="${per_game[observed]}" 'BEGIN { printf "%.2f", e / o }')"

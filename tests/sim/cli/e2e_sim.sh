#!/usr/bin/env bash
# quindaro-sim end to end, as a user runs it: one run read back as text, then the same run
# played as four shards under GNU parallel and merged, byte for byte the one run.
#
#   bash tests/sim/e2e_sim.sh path/to/quindaro-sim
set -euo pipefail
sim="$(realpath "$1")"
command -v parallel > /dev/null || { echo "GNU parallel is missing (bash scripts/setup.sh --test)"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*"; exit 1; }
expect_line() {  # a line of the report that must be there, as a regular expression
  grep -Eq -- "$1" whole.txt || fail "no line matching '$1' in the report:"$'\n'"$(cat whole.txt)"
}

run=(--games 3000 --sessions 8 --seed 7)
"$sim" "${run[@]}" --json whole.json --plot slump.png > whole.txt 2> whole.err
[[ ! -s whole.err ]] || fail "standard error not empty: $(cat whole.err)"
expect_line '^QUINDARO simulation: 8 sessions of 3,000 games, seed 7 \(quindaro-sim [0-9.]+\)$'
expect_line '^24,000 games in [0-9,.]+ hours of virtual play\.$'
expect_line '^Normal mode +measured +95 % interval +exact$'
expect_line '^  jackpot rate +1 in [0-9.]+ +1 in [0-9.]+ to [0-9.]+ +1 in 57\.75'
expect_line '^  kakuhen share of jackpots +[0-9.]+ % +[0-9.]+ to [0-9.]+ % +48\.57'
expect_line '^  mean final balance +-?[0-9,]+'
expect_line '^  "大当たり確率 1/55\.4＆1/7\.41"$'
expect_line '^    jackpot odds in normal mode: claimed 1 in 55\.4, exact 1 in 57\.75, .*: it is wrong'
expect_line '^Measured and exact (agree|differ)'
[[ "$(head -c 8 slump.png | od -An -tx1 | tr -d ' ')" == 89504e470d0a1a0a ]] || fail "slump.png is not a PNG"

parallel --halt now,fail=1 "$sim" "${run[*]}" --shard {}/4 --json shard-{}.json --quiet \
  ::: 1 2 3 4 > /dev/null
"$sim" merge shard-1.json shard-2.json shard-3.json shard-4.json --json merged.json > merged.txt
cmp whole.json merged.json || fail "four shards merged do not give the JSON of one run"
cmp whole.txt merged.txt || fail "four shards merged do not give the report of one run"
ls -A | sort | tr '\n' ' ' | grep -qx 'merged.json merged.txt shard-1.json shard-2.json shard-3.json shard-4.json slump.png whole.err whole.json whole.txt ' \
  || fail "unexpected files: $(ls -A)"
echo "quindaro-sim end to end: ok"

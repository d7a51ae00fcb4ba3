#!/usr/bin/env bash
# The results reader under libFuzzer (clang-14, AddressSanitizer and UndefinedBehaviorSanitizer):
# first every input of the seed corpus and every input that ever crashed it, then a fuzzing
# run of the given length from the seed corpus and the hostile shapes made from it (deep
# nesting, long lists, huge keys, repeated keys: tests/fuzz/make_shapes.py), on inputs of up to
# 4 MiB, with the target's own JSON-aware mutations. A new crash, a leak, a run over 20 s or
# 2 GiB is kept in tests/fuzz/crashers, to be replayed from then on, and fails the script.
#
#   bash scripts/fuzz.sh            # 30 s, as the test command runs it
#   bash scripts/fuzz.sh 3600       # a long run: an hour
#   FUZZ_JOBS=4 bash scripts/fuzz.sh 3600   # the same on four processes
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "usage: bash scripts/fuzz.sh [seconds]" >&2; exit 2; }
jobs="${FUZZ_JOBS:-1}"
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "fuzz: FUZZ_JOBS must be a whole number" >&2; exit 2; }

cmake --preset fuzz > /dev/null
cmake --build --preset fuzz --parallel "${QUINDARO_BUILD_JOBS:-4}"
fuzzer="$PWD/build-fuzz/tests/fuzz/quindaro_results_fuzzer"

echo "== fuzz: the seed corpus and every crash found so far"
"$fuzzer" -runs=0 tests/fuzz/corpus/* tests/fuzz/crashers/*

work="$(mktemp -d /tmp/quindaro-fuzz.XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus" "$work/artifacts"
python3 tests/fuzz/make_shapes.py tests/fuzz/corpus/second-half.json "$work/corpus"
echo "== fuzz: $seconds s from the seed corpus"
parallel=()  # libFuzzer's -jobs runs its processes apart, each logging to a file of its own
((jobs == 1)) || parallel=(-jobs="$jobs" -workers="$jobs")
status=0
(cd "$work" && "$fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
  -max_len=4194304 -dict="$OLDPWD/tests/fuzz/results.dict" -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" ${parallel[@]+"${parallel[@]}"} \
  "$work/corpus" "$OLDPWD/tests/fuzz/corpus" 2>&1 | tee "$work/fuzz.log" |
  grep -E '^(#[0-9]+[[:space:]]+(INITED|DONE)|stat::|==[0-9]+==|SUMMARY|.*runtime error)' || true)
# With several processes each logs on its own: their last figures.
for log in "$work"/fuzz-*.log; do
  [[ -e "$log" ]] || continue
  echo "== $(basename "$log" .log):"
  grep -E '^(#[0-9]+[[:space:]]+DONE|stat::|==[0-9]+==|SUMMARY)' "$log" || true
done
# libFuzzer's own status goes into its log; a crash leaves an artifact.
for artifact in "$work"/artifacts/*; do
  [[ -e "$artifact" ]] || continue
  name="$(basename "$artifact")"
  cp "$artifact" "tests/fuzz/crashers/$name"
  echo "fuzz: a new crash, kept as tests/fuzz/crashers/$name" >&2
  status=1
done
if ((status != 0)); then
  grep -E -A20 'ERROR|runtime error|deadly signal' "$work/fuzz.log" | head -60 >&2 || true
  exit 1
fi
echo "== fuzz: no crash"

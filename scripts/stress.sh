#!/usr/bin/env bash
# Stress checks of the real program under Xvfb, too long for CI. The CI stress tests (End
# at any moment, the window pushed around, a 10 s freeze) and the HP test run ROUNDS times
# over to shake out flakiness, then End and the close box are tried during jackpot
# celebrations too, six desktops side by side each playing a seed that opens with a jackpot
# (about a minute).
#   bash scripts/stress.sh [ROUNDS]      (ROUNDS defaults to 3)
set -euo pipefail
cd "$(dirname "$0")/.."

rounds="${1:-3}"
if ! [[ "$rounds" =~ ^[0-9]{1,3}$ ]]; then
  echo "usage: scripts/stress.sh [ROUNDS]  (a number of rounds, 0 to 999)" >&2
  exit 2
fi

bash scripts/setup.sh --test

jobs="$(nproc)"
python=/usr/bin/python3

echo "== build"
cmake --preset tests
cmake --build --preset tests --parallel "$jobs" --target quindaro
cmake --preset home-page
cmake --build --preset home-page --parallel "$jobs"
home_page="$(sed -n 's/^QUINDARO_HOME_PAGE:[A-Z]*=//p' build-hp/CMakeCache.txt)"
program=build-test/src/app/quindaro

passed=0
failed=0
run() {
  local began=$SECONDS
  if "$@"; then
    passed=$((passed + 1))
    echo ">> passed in $((SECONDS - began)) s: ${*:2}"
  else
    failed=$((failed + 1))
    echo ">> FAILED in $((SECONDS - began)) s: ${*:2}"
  fi
}

for ((round = 1; round <= rounds; round++)); do
  echo "== round $round of $rounds"
  for test_name in end_anytime window_abuse stall; do
    run "$python" "tests/e2e/test_$test_name.py" "$program"
  done
  run "$python" tests/e2e/test_hp.py build-hp/src/app/quindaro "$home_page"
done

echo "== End and the close box during jackpot celebrations (about a minute)"
run "$python" tests/e2e/test_end_anytime.py "$program" --jackpots

echo "$passed passed, $failed failed"
((failed == 0))

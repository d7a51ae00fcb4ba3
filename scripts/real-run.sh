#!/usr/bin/env bash
# The real program plays by itself for MINUTES (at least 2; 10 by default) at scale 1 and
# scale 2 at the same time, each on a desktop of its own under Xvfb; the games are timed from
# start to start and the resident memory is read every second. Prints a summary of both runs
# and fails if a game came too soon or too late or the memory grew.
#   bash scripts/real-run.sh [MINUTES]
set -euo pipefail
cd "$(dirname "$0")/.."

minutes="${1:-10}"
if ! [[ "$minutes" =~ ^[0-9]{1,4}$ ]] || ((minutes < 2)); then
  echo "usage: scripts/real-run.sh [MINUTES]  (whole minutes, 2 or more)" >&2
  exit 2
fi

bash scripts/setup.sh --test

cmake --preset tests
cmake --build --preset tests --parallel "$(nproc)" --target quindaro

exec /usr/bin/python3 tests/e2e/long_real.py build-test/src/app/quindaro "$minutes" --scales 1,2

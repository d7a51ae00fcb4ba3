#!/usr/bin/env bash
# Sets up what is missing, builds the window and the simulator, and starts the window with
# the arguments given (bash scripts/run.sh --seed 24).
# The home-page address HP opens is a build setting, taken afresh on every run (none when
# unset, whatever an earlier run used):
#   QUINDARO_HOME_PAGE=https://example.org/ bash scripts/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

cmake --preset program "-DQUINDARO_HOME_PAGE=${QUINDARO_HOME_PAGE:-}"
cmake --build --preset program --parallel "$(nproc)"
exec ./build/src/app/quindaro "$@"

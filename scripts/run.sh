#!/usr/bin/env bash
# Sets up what is missing, builds the program and starts it.
# The home-page address HP opens is a build setting:
#   QUINDARO_HOME_PAGE=https://example.org/ bash scripts/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

configure=(-DCMAKE_BUILD_TYPE=Release -DQUINDARO_BUILD_TESTS=OFF -DQUINDARO_BUILD_BENCH=OFF)
if [[ -n "${QUINDARO_HOME_PAGE+set}" ]]; then
  configure+=("-DQUINDARO_HOME_PAGE=${QUINDARO_HOME_PAGE}")
fi
cmake -S . -B build "${configure[@]}"
cmake --build build --parallel "$(nproc)" --target quindaro
exec ./build/src/app/quindaro

#!/usr/bin/env bash
# Runs the core's test suite under valgrind memcheck: no error, no leak. Slow (a few
# minutes), so it is a check to run by hand rather than part of the test command.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh --test
if ! command -v valgrind >/dev/null; then
  sudo=()
  if [[ "$(id -u)" -ne 0 ]]; then sudo=(sudo); fi
  "${sudo[@]}" apt-get install -y --no-install-recommends valgrind
fi

cmake -S . -B build-valgrind -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUINDARO_BUILD_APP=OFF \
  -DQUINDARO_BUILD_BENCH=OFF
cmake --build build-valgrind --parallel "$(nproc)" --target quindaro_core_tests
valgrind --tool=memcheck --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=all \
  ./build-valgrind/tests/quindaro_core_tests "$@"

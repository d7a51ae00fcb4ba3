#!/usr/bin/env bash
# Runs the core's test suite under valgrind memcheck: no error, no leak. Slow (a few
# minutes), so it is a check to run by hand rather than part of the test command.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh --test --valgrind

cmake --preset valgrind
cmake --build --preset valgrind --parallel "$(nproc)"
valgrind --tool=memcheck --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=all \
  ./build-valgrind/tests/quindaro_core_tests "$@"

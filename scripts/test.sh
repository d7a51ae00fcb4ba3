#!/usr/bin/env bash
# Sets up what is missing, checks the formatting, builds everything with warnings as errors
# and runs every test: the core and the window, the program end to end under Xvfb, the Debian
# package, the core again under AddressSanitizer and UndefinedBehaviorSanitizer, quindaro-sim
# under a real single-node Slurm, the results reader under libFuzzer, and every command of the
# README as written.
#
# With --quick, the loop for a change to the core or the simulator: the formatting, then the
# Qt-free core's and the simulator's suites (the `core` preset, in build-core), and nothing of
# the window, the browser, the package or the longer checks.
set -euo pipefail
cd "$(dirname "$0")/.."

quick=false
case "${1:-}" in
  "") ;;
  --quick) quick=true ;;
  *)
    echo "usage: scripts/test.sh [--quick]" >&2
    exit 2
    ;;
esac

bash scripts/setup.sh --test

echo "== formatting"
mapfile -t sources < <(find src tests bench tools web \( -name '*.cpp' -o -name '*.h' \) | sort)
clang-format --dry-run --Werror "${sources[@]}"

jobs="$(nproc)"

if "$quick"; then
  echo "== build and test the Qt-free core and the simulator"
  cmake --preset core
  cmake --build --preset core --parallel "$jobs"
  ctest --preset core --parallel "$jobs"
  echo "== the quick tests passed (scripts/test.sh without --quick runs them all)"
  exit 0
fi

echo "== build and test"
cmake --preset tests
cmake --build --preset tests --parallel "$jobs"

# The README's own commands, run as written in a fresh clone, as a user with sudo
# (tests/docs/run_readme.py). They take some ten minutes, mostly windows, benchmarks and
# builds of their own, so they run beside the steps below, their builds at a lower priority;
# what they printed follows at the end. Whatever ends this script ends them too, and they
# clean up after themselves.
readme_log="$(mktemp /tmp/quindaro-readme-run.XXXXXX)"
/usr/bin/python3 tests/docs/run_readme.py --nice 10 >"$readme_log" 2>&1 &
readme_pid=$!
stop_readme() {
  if kill -0 "$readme_pid" 2>/dev/null; then
    kill -TERM "$readme_pid" 2>/dev/null || true
    wait "$readme_pid" 2>/dev/null || true
    echo "== the README's commands were stopped; what they printed:"
    cat "$readme_log"
  fi
  rm -f "$readme_log"
}
trap stop_readme EXIT

ctest --preset tests --parallel "$jobs"

echo "== the browser build: the core in WebAssembly under node, the page in Chromium, Firefox and WebKit"
cmake --preset web-tests
cmake --build --preset web-tests --parallel "$jobs"
ctest --preset web-tests --parallel "$jobs"

echo "== HP clicked during play, in a program built with a home-page address"
cmake --preset home-page
cmake --build --preset home-page --parallel "$jobs"
home_page="$(sed -n 's/^QUINDARO_HOME_PAGE:[A-Z]*=//p' build-hp/CMakeCache.txt)"
/usr/bin/python3 tests/e2e/test_hp.py build-hp/src/app/quindaro "$home_page"

echo "== the Debian package: built, validated, linted, installed, played and purged"
QUINDARO_BUILD_JOBS="$jobs" bash scripts/check-package.sh

echo "== core under sanitizers"
cmake --preset sanitize
cmake --build --preset sanitize --parallel "$jobs"
ctest --preset sanitize --parallel "$jobs"

echo "== quindaro-sim under a real single-node Slurm (munged, slurmctld, slurmd on 127.0.0.1)"
bash scripts/check-slurm.sh build-test/src/sim/quindaro-sim

echo "== the results reader under libFuzzer: its corpus, every crash so far, 30 s of fuzzing"
QUINDARO_BUILD_JOBS="$jobs" bash scripts/fuzz.sh 30

echo "== the README's commands, as written, by a user with sudo (run beside the steps above)"
status=0
wait "$readme_pid" || status=$?
cat "$readme_log"
((status == 0)) || { echo "the README's commands: FAILED" >&2; exit "$status"; }

echo "== all tests passed"

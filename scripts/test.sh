#!/usr/bin/env bash
# Sets up what is missing, checks the formatting, builds everything with warnings as errors
# and runs every test: the core and the window, the program end to end under Xvfb, the Debian
# package, and the core again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh --test

echo "== formatting"
mapfile -t sources < <(find src tests bench tools \( -name '*.cpp' -o -name '*.h' \) | sort)
clang-format --dry-run --Werror "${sources[@]}"

jobs="$(nproc)"

echo "== build and test"
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUINDARO_WERROR=ON
cmake --build build-test --parallel "$jobs"
ctest --test-dir build-test --output-on-failure --parallel "$jobs"

echo "== HP clicked during play, in a program built with a home-page address"
home_page=https://quindaro.example/home
cmake -S . -B build-hp -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUINDARO_WERROR=ON \
  "-DQUINDARO_HOME_PAGE=$home_page" -DQUINDARO_BUILD_TESTS=OFF -DQUINDARO_BUILD_BENCH=OFF
cmake --build build-hp --parallel "$jobs" --target quindaro
/usr/bin/python3 tests/e2e/test_hp.py build-hp/src/app/quindaro "$home_page"

echo "== the Debian package: built, validated, linted, installed, played and purged"
QUINDARO_BUILD_JOBS="$jobs" bash scripts/check-package.sh

echo "== core under sanitizers"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DQUINDARO_WERROR=ON \
  -DQUINDARO_SANITIZE=ON -DQUINDARO_BUILD_APP=OFF -DQUINDARO_BUILD_BENCH=OFF
cmake --build build-sanitize --parallel "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure --parallel "$jobs"

echo "== all tests passed"

#!/usr/bin/env bash
# Builds QUINDARO's Debian package with CPack and prints its path as the last line.
# Built as Debian builds its own packages: no build type of CMake's, Debian's compiler and
# linker flags (hardening included) from dpkg-buildflags, and stripped programs. The build
# directory is build-package.
#   bash scripts/package.sh
#   QUINDARO_HOME_PAGE=https://example.org/ bash scripts/package.sh   (HP's address)
#   QUINDARO_MAINTAINER="Name <address>"                               (the Maintainer field)
#   QUINDARO_SCREENSHOT_URL=https://example.org/window.png             (AppStream's screenshot)
#   QUINDARO_BUILD_JOBS=4 bash scripts/package.sh                      (parallel jobs)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh --package >&2

jobs="${QUINDARO_BUILD_JOBS:-$(nproc)}"
if ! [[ "$jobs" =~ ^[1-9][0-9]{0,2}$ ]]; then
  echo "QUINDARO_BUILD_JOBS must be a number of jobs (got \"$jobs\")" >&2
  exit 2
fi
build="build-package"

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# Given on every run, so that a build directory kept from an earlier run is brought up to
# date rather than keeping what it was first configured with. HP's address likewise: the
# package gets the one set now, or none.
configure=(
  # -fno-ident: no compiler banner in the programs, as dh_strip would remove it.
  "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS) -fno-ident"
  "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)"
  "-DQUINDARO_HOME_PAGE=${QUINDARO_HOME_PAGE:-}"
)
# The packager's two settings likewise: an unset one goes back to its placeholder.
for setting in QUINDARO_MAINTAINER QUINDARO_SCREENSHOT_URL; do
  if [[ -n "${!setting:-}" ]]; then
    configure+=("-D$setting=${!setting}")
  else
    configure+=("-U$setting")
  fi
done
cmake --preset package "${configure[@]}" >&2
cmake --build --preset package --parallel "$jobs" >&2
rm -f "$build"/quindaro_*.deb
(cd "$build" && cpack -G DEB) >&2

mapfile -t debs < <(find "$build" -maxdepth 1 -name 'quindaro_*.deb')
if ((${#debs[@]} != 1)); then
  echo "expected one package in $build, found ${#debs[@]}" >&2
  exit 1
fi
placeholders="$(sed -n 's/^QUINDARO_PLACEHOLDERS:INTERNAL=//p' "$build/CMakeCache.txt")"
for setting in ${placeholders//;/ }; do
  what=""
  [[ "$setting" == QUINDARO_SCREENSHOT_URL ]] && what=" (the metadata names no screenshot)"
  echo "warning: $setting is left at its placeholder$what; set it before giving the package" \
    "to anyone (see the README's Installing section)" >&2
done
realpath "${debs[0]}"

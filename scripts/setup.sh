#!/usr/bin/env bash
# Installs the Debian packages that are missing, and only those: the build's always, and
#   --test      the tests' (and the Debian package's, which the tests check)
#   --package   the Debian package's
#   --valgrind  valgrind, for scripts/valgrind.sh
# Options combine. Safe to run any number of times.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  libcli11-dev nlohmann-json3-dev qt6-svg-dev
  libboost-dev
  fonts-ipafont-gothic fonts-noto-cjk fonts-rocknroll fonts-mplus
  libpng-dev
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev clang-format
  xvfb xauth xdotool x11-utils dbus-x11 at-spi2-core python3-pyatspi imagemagick parallel
  lintian appstream desktop-file-utils
)
# CPack finds the shared libraries' packages with dpkg-shlibdeps, and the programs among the
# files with file.
package_packages=(dpkg-dev file)

for option in "$@"; do
  case "$option" in
    --test) packages+=("${test_packages[@]}" "${package_packages[@]}") ;;
    --package) packages+=("${package_packages[@]}") ;;
    --valgrind) packages+=(valgrind) ;;
    *)
      echo "usage: scripts/setup.sh [--test] [--package] [--valgrind]" >&2
      exit 2
      ;;
  esac
done

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null | grep -q '^ii'; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} > 0)); then
  echo "Installing missing packages: ${missing[*]}"
  sudo=()
  if [[ "$(id -u)" -ne 0 ]]; then sudo=(sudo); fi
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends \
    "${missing[@]}"
fi

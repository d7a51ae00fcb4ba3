#!/usr/bin/env bash
# Installs the Debian packages that are missing, and only those: the build's, and with
# --test also the tests'. Safe to run any number of times.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  libcli11-dev nlohmann-json3-dev qt6-svg-dev
  fonts-ipafont-gothic fonts-noto-cjk fonts-rocknroll fonts-mplus
)
if [[ "${1:-}" == "--test" ]]; then
  packages+=(
    libgtest-dev libgmock-dev libbenchmark-dev clang-format
    xvfb xauth xdotool x11-utils dbus-x11 at-spi2-core python3-pyatspi imagemagick parallel
  )
fi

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

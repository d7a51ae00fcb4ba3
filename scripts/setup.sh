#!/usr/bin/env bash
# Installs the Debian packages that are missing, and only those: the build's always, and
#   --test      the tests' (and the Debian package's, which the tests check)
#   --package   the Debian package's
#   --valgrind  valgrind, for scripts/valgrind.sh
#   --web       the browser build's (scripts/web.sh)
#   --slurm     a single-node Slurm with munge, for scripts/check-slurm.sh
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
  clang-14 libfuzzer-14-dev libclang-rt-14-dev
  strace
  # A real screen reader for the end-to-end test: Orca, the speech server it talks to with a
  # voice, and the ALSA output that speech is sent to (ALSA's null device).
  orca speech-dispatcher speech-dispatcher-espeak-ng speech-dispatcher-audio-plugins libasound2
  # Listening at the speed of speech: PulseAudio's null sink plays in real time; espeak-ng
  # tells what it can say; the locales' sources make a Japanese and an English locale for a
  # test's desktop alone.
  pulseaudio pulseaudio-utils espeak-ng locales
)
# CPack finds the shared libraries' packages with dpkg-shlibdeps, and the programs among the
# files with file.
package_packages=(dpkg-dev file)
# The browser build: emscripten (whose optimiser runs on node-acorn) compiles the core,
# fonttools' pyftsubset subsets the fonts (its WOFF2 needs Brotli; the fonts themselves are
# the build's above), and Pillow writes the pictures as WebP.
web_packages=(emscripten node-acorn fonttools python3-brotli python3-pil)
# Its tests: the core's suite built for WebAssembly from Debian's GoogleTest sources, and the
# page in a real Chromium driven by Selenium, its pictures compared with Pillow.
web_test_packages=(googletest chromium chromium-driver python3-selenium)
# The daemons are started by hand by scripts/check-slurm.sh; ss tells which address they bind.
slurm_packages=(slurm-wlm munge iproute2 python3)

for option in "$@"; do
  case "$option" in
    --test)
      packages+=("${test_packages[@]}" "${package_packages[@]}" "${web_packages[@]}"
        "${web_test_packages[@]}")
      ;;
    --package) packages+=("${package_packages[@]}") ;;
    --valgrind) packages+=(valgrind) ;;
    --web) packages+=("${web_packages[@]}") ;;
    --slurm) packages+=("${slurm_packages[@]}") ;;
    *)
      echo "usage: scripts/setup.sh [--test] [--package] [--valgrind] [--web] [--slurm]" >&2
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

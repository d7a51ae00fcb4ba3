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
  # Qt's GUI module looks for xkbcommon's headers at every configure, and says so without them.
  libxkbcommon-dev
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev clang-format
  xvfb xauth xdotool x11-utils dbus-x11 at-spi2-core python3-pyatspi imagemagick parallel
  lintian appstream desktop-file-utils
  clang-14 libfuzzer-14-dev libclang-rt-14-dev
  strace
  # The README's own commands run as a throwaway user with sudo (tests/docs/run_readme.py).
  sudo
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
# the build's above), Pillow writes the pictures as WebP, and esbuild bundles the page's
# modules into the one-file copy of the site.
web_packages=(emscripten node-acorn fonttools python3-brotli python3-pil esbuild)
# Its tests: the core's suite built for WebAssembly from Debian's GoogleTest sources, and the
# page in three engines: Chromium (with its driver) and WebKitGTK (its WebDriver, on an Xvfb
# display of the test's own) driven by Selenium, and Firefox ESR through puppeteer-core (the
# tests' npm packages, below); the pictures compared with Pillow.
web_test_packages=(googletest chromium chromium-driver python3-selenium firefox-esr
  webkit2gtk-driver xvfb)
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

# Another job (an unattended upgrade, another build's setup) may hold the package manager's
# locks for a while: wait for it, up to ten minutes, and say so, rather than fail. apt-get
# waits for dpkg's lock itself (DPkg::Lock::Timeout, naming who holds it) but not for the
# package lists' lock of apt-get update, which is retried here.
lock_wait=600
apt_update() {
  local deadline=$((SECONDS + lock_wait)) said=no log
  log="$(mktemp)"
  until "${sudo[@]}" apt-get -o "DPkg::Lock::Timeout=$lock_wait" update >"$log" 2>&1; do
    if ! grep -q "Could not get lock" "$log" || ((SECONDS >= deadline)); then
      cat "$log" >&2
      rm -f "$log"
      return 1
    fi
    if [[ "$said" == no ]]; then
      echo "Waiting for the package lists' lock: $(grep -m1 -o 'held by process.*' "$log" || echo "held by another job")"
      said=yes
    fi
    sleep 2
  done
  cat "$log"
  rm -f "$log"
}

if ((${#missing[@]} > 0)); then
  echo "Installing missing packages: ${missing[*]}"
  sudo=()
  if [[ "$(id -u)" -ne 0 ]]; then sudo=(sudo); fi
  apt_update
  echo "(apt-get waits up to $((lock_wait / 60)) minutes for another job holding dpkg's lock)"
  # The frontend is set past sudo, which would drop it from the environment.
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o "DPkg::Lock::Timeout=$lock_wait" \
    install -y --no-install-recommends "${missing[@]}"
fi

# The browser tests' npm packages, exactly as locked, into tests/web/node_modules (never
# committed); again only when the lock has changed since they were installed.
for option in "$@"; do
  if [[ "$option" == --test ]]; then
    tests_web="$(cd "$(dirname "$0")/../tests/web" && pwd)"
    # Debian's npm, unless the node installed already brings its own.
    if ! command -v npm > /dev/null; then
      sudo=()
      if [[ "$(id -u)" -ne 0 ]]; then sudo=(sudo); fi
      DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends npm
    fi
    if ! cmp -s "$tests_web/package-lock.json" "$tests_web/node_modules/.installed-lock.json"; then
      # From the folder itself, not with --prefix: npm then takes the folder as its global
      # prefix too, and the machine's own configuration (/usr/etc/npmrc: a proxy, a
      # certificate authority, a mirror) would go unread.
      (cd "$tests_web" && npm ci --no-audit --no-fund)
      cp "$tests_web/package-lock.json" "$tests_web/node_modules/.installed-lock.json"
    fi
  fi
done

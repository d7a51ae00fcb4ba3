#!/usr/bin/env bash
# Checks QUINDARO's Debian package as a user's machine meets it (run by scripts/test.sh):
#   - builds it (scripts/package.sh), once with the packager's settings given, which must
#     reach the package, and once without, when package.sh must name both placeholders;
#   - installs it into a scratch directory and validates the desktop entry
#     (desktop-file-validate), the AppStream metadata (appstreamcli, offline) and the icons;
#   - lintian on the .deb: no error and no warning (a deliberate one would be overridden in
#     the package, with its reason);
#   - as root, or with sudo that asks no password: installs the .deb with apt-get, starts
#     the installed program under Xvfb (tests/e2e/test_installed.py), then purges it and
#     checks that none of its files remain and that the installed packages are as before.
#     Without either, that part is skipped with a message.
set -euo pipefail
cd "$(dirname "$0")/.."

python=/usr/bin/python3

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The packager's settings reach the package, and one left at its placeholder is named: first
# both set (no warning), then the package as checked below, with both left (two warnings).
echo "== a package with its maintainer and screenshot set"
maintainer="Ada Lovelace <ada@example.org>"
screenshot="https://example.org/quindaro/window.png"
deb="$(QUINDARO_MAINTAINER="$maintainer" QUINDARO_SCREENSHOT_URL="$screenshot" \
  bash scripts/package.sh 2>"$work/package.err" | tail -n 1)" || { cat "$work/package.err" >&2; exit 1; }
if grep -i "placeholder" "$work/package.err" >&2; then
  echo "scripts/package.sh warned of a placeholder that was set" >&2
  exit 1
fi
[[ "$(dpkg-deb -f "$deb" Maintainer)" == "$maintainer" ]] ||
  { echo "the package's Maintainer is not $maintainer" >&2; exit 1; }
dpkg-deb --fsys-tarfile "$deb" | tar -xO --wildcards '*.metainfo.xml' >"$work/metainfo.xml"
grep -qF ">$screenshot<" "$work/metainfo.xml" ||
  { echo "the metadata does not name the screenshot $screenshot" >&2; exit 1; }
echo "maintainer and screenshot set, no warning"

echo "== building the package"
status=0
deb="$(bash scripts/package.sh 2>"$work/package.err" | tail -n 1)" || status=$?
cat "$work/package.err" >&2
((status == 0)) || exit "$status"
echo "$deb"
[[ -f "$deb" ]] || { echo "scripts/package.sh gave no package" >&2; exit 1; }
for setting in QUINDARO_MAINTAINER QUINDARO_SCREENSHOT_URL; do
  grep -q "^warning: $setting is left at its placeholder" "$work/package.err" ||
    { echo "scripts/package.sh did not warn that $setting is at its placeholder" >&2; exit 1; }
done

installed=no
sudo=()
# Another job may hold dpkg's lock for a while; apt-get then waits, saying who holds it. The
# frontend is set past sudo, which would drop it from the environment.
apt_get=(apt-get -o DPkg::Lock::Timeout=600)
: >"$work/pulled"

# Whatever happens, a package this check installed does not stay: it, and whatever its
# installation pulled in, is purged again.
cleanup() {
  if [[ "$installed" == yes ]]; then
    echo "== purging what this check installed, after a failure" >&2
    purge_installed || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

package_states() {
  dpkg-query -W -f='${binary:Package} ${Version} ${db:Status-Abbrev}\n' | sort
}

# The packages on the machine now that were not before the installation.
new_packages() {
  comm -13 <(cut -d' ' -f1 "$work/packages-before") <(package_states | cut -d' ' -f1)
}

purge_installed() {
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "${apt_get[@]}" purge -y quindaro
  # The dependencies its installation brought, as noted right after it, and only those.
  if [[ -s "$work/pulled" ]]; then
    mapfile -t pulled <"$work/pulled"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "${apt_get[@]}" purge -y "${pulled[@]}"
  fi
  installed=no
}

echo "== the installed files: desktop entry, AppStream metadata, icons"
root="$work/root"
DESTDIR="$root" cmake --install build-package --prefix /usr >/dev/null
entries=("$root"/usr/share/applications/*.desktop)
if ((${#entries[@]} != 1)) || [[ ! -f "${entries[0]}" ]]; then
  echo "expected one desktop entry, found: ${entries[*]}" >&2
  exit 1
fi
entry="${entries[0]}"
id="$(basename "$entry" .desktop)"
desktop-file-validate "$entry"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml"
# With the screenshot's address left at its placeholder the metadata names no screenshot, so
# it is valid as it stands, with nothing to fetch (appstreamcli would try, and fail).
if grep -q "<screenshot" "$root/usr/share/metainfo/$id.metainfo.xml"; then
  echo "the metadata names a screenshot at the placeholder's address" >&2
  exit 1
fi
appstreamcli validate "$root/usr/share/metainfo/$id.metainfo.xml"
# The tree as a whole: the metadata's launchable entry and icon are where it says.
appstreamcli validate-tree --no-net "$root/usr"
for px in 16 24 32 48 64 128 256; do
  icon="$root/usr/share/icons/hicolor/${px}x${px}/apps/$id.png"
  if ! file -b "$icon" | grep -q "^PNG image data, $px x $px, 8-bit/color RGBA"; then
    echo "the ${px} px icon is missing or not a ${px} x ${px} PNG with alpha: $icon" >&2
    exit 1
  fi
done
grep -qx "Icon=$id" "$entry" || { echo "the desktop entry does not name icon $id" >&2; exit 1; }
echo "desktop entry, metadata and icons of $id: valid"

echo "== lintian"
lintian --fail-on error,warning "$deb"
echo "lintian: no error, no warning"

echo "== installed with apt-get, played, purged"
if [[ "$(id -u)" -ne 0 ]]; then
  if ! sudo -n true 2>/dev/null; then
    echo "SKIPPED: installing the package needs root or sudo without a password;" \
      "the checks above passed"
    exit 0
  fi
  sudo=(sudo -n)
fi
# One installation of the package at a time on this machine: the README's commands install it
# too (tests/docs/run_readme.py, which takes the same lock), perhaps while this runs.
lock=/tmp/quindaro-package.lock
[[ -e "$lock" ]] || : >>"$lock"
exec {lock_fd}<"$lock"
if ! flock -n "$lock_fd"; then
  echo "waiting for another check's installation of the package to end ($lock)"
  flock "$lock_fd"
fi
state="$(dpkg-query -W -f='${db:Status-Abbrev}' quindaro 2>/dev/null || true)"
if [[ -n "$state" && "${state:1:1}" != n ]]; then
  echo "quindaro is already installed on this machine: purge it first, so that this check" \
    "can leave the machine as it found it" >&2
  exit 1
fi

# Every path in the package, and which of them the machine had before.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's|^\./|/|' -e 's|/$||' -e '/^$/d' |
  sort >"$work/paths"
while read -r path; do
  if [[ -e "$path" || -L "$path" ]]; then
    if [[ ! -d "$path" || -L "$path" ]]; then
      echo "$path is on the machine already and would be replaced" >&2
      exit 1
    fi
    echo "$path"
  fi
done <"$work/paths" >"$work/existing-before"
package_states >"$work/packages-before"

installed=yes
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "${apt_get[@]}" install -y --no-install-recommends "$deb"
new_packages | grep -vx 'quindaro\(:.*\)\?' >"$work/pulled" || true
dpkg -L quindaro | sort >"$work/listed"
# dpkg lists "/." for the root, and exactly the package's paths besides.
if ! diff <(grep -vx '/\.' "$work/listed") "$work/paths" >&2; then
  echo "dpkg lists other files than the package holds" >&2
  exit 1
fi

"$python" tests/e2e/test_installed.py /usr/bin/quindaro "/usr/share/applications/$id.desktop"

# The simulator, where the package has it: a short run outside the build tree, with its graph
# drawn without a display.
if [[ -x /usr/bin/quindaro-sim ]]; then
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/quindaro-sim --games 200 \
    --sessions 4 --jobs 2 --quiet --plot "$work/slump.png" >"$work/report.txt"
  grep -q "^QUINDARO simulation: 4 sessions of 200 games" "$work/report.txt"
  file -b "$work/slump.png" | grep -q "^PNG image data"
  echo "the installed quindaro-sim played 800 games and drew its graph"
fi

purge_installed
left=0
while read -r path; do
  [[ "$path" == /. ]] && continue
  if grep -qxF "$path" "$work/existing-before"; then
    [[ -d "$path" ]] || { echo "$path was on the machine before and is gone" >&2; left=1; }
  elif [[ -e "$path" || -L "$path" ]]; then
    echo "left behind: $path" >&2
    left=1
  fi
done <"$work/listed"
if ! diff "$work/packages-before" <(package_states) >&2; then
  echo "the installed packages differ from those before the check" >&2
  left=1
fi
((left == 0))
echo "purged: none of its $(grep -cvx '/\.' "$work/listed") paths remain that were not" \
  "there before, and the installed packages are as they were"

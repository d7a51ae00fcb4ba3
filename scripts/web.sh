#!/usr/bin/env bash
# Builds QUINDARO for the browser: the core compiled to WebAssembly with Debian's emscripten
# and the static site that plays it, in build-web/site/ (any static file host can serve the
# folder as it is).
#   bash scripts/web.sh            builds the site
#   bash scripts/web.sh --serve    builds it, then serves it on http://127.0.0.1:8000/
# The home-page address HP opens is a build setting, as for the window (none when unset):
#   QUINDARO_HOME_PAGE=https://example.org/ bash scripts/web.sh
set -euo pipefail
cd "$(dirname "$0")/.."

serve=false
for option in "$@"; do
  case "$option" in
    --serve) serve=true ;;
    *)
      echo "usage: scripts/web.sh [--serve]" >&2
      exit 2
      ;;
  esac
done

bash scripts/setup.sh --web

cmake --preset web "-DQUINDARO_HOME_PAGE=${QUINDARO_HOME_PAGE:-}"
cmake --build --preset web --parallel "$(nproc)"
echo "The site is in build-web/site/"

if "$serve"; then
  echo "Serving it on http://127.0.0.1:8000/ (Ctrl-C stops)"
  exec /usr/bin/python3 -m http.server 8000 --bind 127.0.0.1 --directory build-web/site
fi

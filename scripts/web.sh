#!/usr/bin/env bash
# Builds QUINDARO for the browser: the core compiled to WebAssembly with Debian's emscripten
# and the static site that plays it, in build-web/site/ (any static file host can serve the
# folder as it is).
#   bash scripts/web.sh            builds the site
#   bash scripts/web.sh --serve    builds it, then serves it on http://127.0.0.1:8000/, or on a
#                                  free port when 8000 is in use (the address is printed)
#   bash scripts/web.sh --serve --port N     on port N
# The server compresses text and sends cache headers as a static file host does
# (web/tools/serve.py).
# The home-page address HP opens is a build setting, as for the window (none when unset):
#   QUINDARO_HOME_PAGE=https://example.org/ bash scripts/web.sh
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: scripts/web.sh [--serve [--port N]]" >&2
  exit 2
}
serve=false
port=()
while (($# > 0)); do
  case "$1" in
    --serve) serve=true ;;
    --port)
      (($# >= 2)) && [[ "$2" =~ ^[1-9][0-9]{0,4}$ ]] && (($2 <= 65535)) ||
        { echo "scripts/web.sh: --port takes a port number from 1 to 65535" >&2; exit 2; }
      port=(--port "$2")
      shift
      ;;
    *) usage ;;
  esac
  shift
done
if ((${#port[@]} > 0)) && ! "$serve"; then usage; fi

bash scripts/setup.sh --web

cmake --preset web "-DQUINDARO_HOME_PAGE=${QUINDARO_HOME_PAGE:-}"
cmake --build --preset web --parallel "$(nproc)"
echo "The site is in build-web/site/"

if "$serve"; then
  exec /usr/bin/python3 web/tools/serve.py build-web/site ${port[@]+"${port[@]}"}
fi

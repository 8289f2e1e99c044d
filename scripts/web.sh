#!/usr/bin/env bash
# Builds the browser page (the sample library compiled to WebAssembly with Emscripten)
# into build-web/site/ and serves it on http://127.0.0.1:8080/. With --build it only
# builds; with --package it builds and makes build-web/kwm-page-<version>.zip of the site.
# Installs Emscripten when it is missing; builds libFLAC and libsoxr for it once
# (scripts/web_libraries.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages emscripten python3

# Emscripten's optimiser needs the acorn module Debian installs beside its own Node.js;
# a Node.js from elsewhere does not look there.
if [ -d /usr/share/nodejs/acorn ]; then
  export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
fi
jobs="${KWM_WEB_JOBS:-2}"

# libFLAC and libsoxr for WebAssembly, built from Debian's sources on the first run.
libraries=$(./scripts/web_libraries.sh)
emcmake cmake -S . -B build-web -DKWM_WEB=ON -DCMAKE_BUILD_TYPE=Release -DKWM_WERROR=ON \
  -DKWM_WEB_LIBRARIES="$libraries" >/dev/null
cmake --build build-web -j"$jobs"
rm -rf build-web/site
mkdir -p build-web/site
cp web/site/* build-web/site/
cp build-web/kwm.js build-web/kwm.wasm build-web/site/
# The version in the page, and the files the offline worker keeps under the build's name.
python3 scripts/web_site.py stamp build-web/site

if [ "${1:-}" = "--package" ]; then
  python3 scripts/web_site.py package build-web/site build-web
  exit 0
fi

if [ "${1:-}" = "--build" ]; then
  echo "Built build-web/site/"
  exit 0
fi
port="${KWM_WEB_PORT:-8080}"
echo "Serving the page on http://127.0.0.1:$port/ (Ctrl-C ends)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/site

#!/usr/bin/env bash
# Builds and runs every test: a normal build, then the same tests under the address and
# undefined-behaviour sanitizers, then a short pass of every libFuzzer harness. Warnings
# are errors in these builds. Installs what the builds and tests use when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
# Build: compiler, CMake, pkg-config, libsoxr and libFLAC, GoogleTest, Google Benchmark. Peers of
# the interoperability tests: sox, sndfile-programs, ffmpeg, flac. Terminal tests: python3-pyte.
# Fuzzing: clang with its libFuzzer runtime. Install check: groff (manual pages), dpkg-dev (.deb).
ensure_packages g++ make cmake pkg-config libsoxr-dev libflac-dev libgtest-dev libgmock-dev libbenchmark-dev \
  sox sndfile-programs ffmpeg flac python3 python3-pyte \
  clang libclang-rt-14-dev groff-base dpkg-dev
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKWM_BUILD_TESTS=ON -DKWM_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKWM_SANITIZE=ON -DKWM_BUILD_TESTS=ON -DKWM_WERROR=ON >/dev/null
cmake --build build-sanitize -j"$jobs"
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j"$jobs")
./fuzz/run.sh 10  # a short pass of every libFuzzer harness

# The browser page: its WebAssembly build (with libFLAC and libsoxr built from Debian's
# source packages the first time, scripts/web_libraries.sh) packaged as the site to
# publish, then that package, unpacked, in headless Chromium against the kwm built above,
# checked by axe-core too (the npm package tests/web's lock file pins); then offline and
# an update to a new version.
ensure_packages chromium chromium-driver python3-selenium
command -v npm >/dev/null || ensure_packages npm
(cd tests/web && npm ci --no-audit --no-fund)
./scripts/web.sh --package
page=$(mktemp -d)
trap 'rm -rf "$page"' EXIT
python3 -m zipfile -e "build-web/kwm-page-$(python3 scripts/web_site.py version).zip" "$page"
/usr/bin/python3 tests/web/browser_test.py --kwm build/kwm --site "$page"
/usr/bin/python3 tests/web/site_test.py --kwm build/kwm --site "$page"

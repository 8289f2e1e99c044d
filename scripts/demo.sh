#!/usr/bin/env bash
# Builds kwm and runs it on the bundled example: converts examples/SINE.WAV into an SDS
# dump and a KWM file, then shows the headers of both. Installs the build tools first
# when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages g++ make cmake pkg-config libsoxr-dev libflac-dev

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKWM_BUILD_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc 2>/dev/null || echo 2)" --target kwm kwmsend kwmrecv >/dev/null
mkdir -p build/demo
cp examples/SINE.WAV build/demo/
cd build/demo
../kwm SINE.WAV SINE.SDS!
../kwm -C SINE.SDS SINE.KWM! /NAME "'Decaying sine'" /LOOPSTART 1000
../kwm -D SINE.SDS
../kwm -D SINE.KWM

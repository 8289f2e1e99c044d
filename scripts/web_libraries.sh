#!/usr/bin/env bash
# Builds libFLAC and libsoxr for WebAssembly from Debian's own source packages, at the
# versions of the libflac-dev and libsoxr-dev the programs link, so that the page
# decodes, encodes and resamples as kwm does. The sources come through apt-get source
# with a source list and an apt state of this script's own under build-web/libraries/
# (the machine's apt configuration is left as it was); the libraries are built once,
# static and minimal, and installed into build-web/libraries/prefix, which later runs
# reuse. Prints that prefix. Called by scripts/web.sh, after it has made sure of
# Emscripten.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh

# Debian 12 (bookworm) as released; a new version here rebuilds the libraries.
flac_version="1.4.2+ds-2"
soxr_version="0.1.3-4"
mirror="${KWM_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
suite="bookworm"

top="$PWD/build-web/libraries"
prefix="$top/prefix"
stamp="$prefix/built-from"
# Our own changes to the sources, as patches; a changed patch rebuilds the libraries too.
soxr_patch="$PWD/web/patches/libsoxr-function-types.patch"
wanted="flac $flac_version, libsoxr $soxr_version $(cksum <"$soxr_patch")"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
  echo "$prefix"
  exit 0
fi

# apt-get source unpacks with dpkg-source (dpkg-dev); both libraries build with CMake.
ensure_packages dpkg-dev xz-utils patch cmake debian-archive-keyring >&2
for package in libflac-dev libsoxr-dev; do
  installed=$(dpkg-query -W -f='${Version}' "$package" 2>/dev/null || true)
  case "$package" in libflac-dev) pinned=$flac_version ;; *) pinned=$soxr_version ;; esac
  if [ -n "$installed" ] && [ "$installed" != "$pinned" ]; then
    echo "Note: $package is $installed here, the page's library $pinned: the page may" \
      "differ from kwm in the last bit." >&2
  fi
done

started=$(date +%s)
rm -rf "$top"
mkdir -p "$top/apt/state/lists/partial" "$top/apt/cache/archives/partial" "$top/sources"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite main" \
  >"$top/apt/sources.list"
apt_options=(
  -o "Dir::Etc::SourceList=$top/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State=$top/apt/state" -o "Dir::Cache=$top/apt/cache"
)
# As root apt fetches as the _apt user, who may not write here.
[ "$(id -u)" -eq 0 ] && apt_options+=(-o APT::Sandbox::User=root)
echo "Fetching the sources of flac $flac_version and libsoxr $soxr_version from $mirror" >&2
if ! apt-get "${apt_options[@]}" -qq update >"$top/apt.log" 2>&1 ||
  ! (cd "$top/sources" && apt-get "${apt_options[@]}" -qq source \
    "flac=$flac_version" "libsoxr=$soxr_version") >>"$top/apt.log" 2>&1; then
  cat "$top/apt.log" >&2
  echo "Error: could not fetch the sources of flac $flac_version and libsoxr $soxr_version" \
    "from $mirror (see above)." >&2
  exit 2
fi
patch -s -p1 -d "$top/sources/libsoxr-${soxr_version%-*}" <"$soxr_patch"

# Builds one unpacked source with emcmake and installs it into the prefix.
build() {
  local name="$1" source="$2"
  shift 2
  echo "Building $name for WebAssembly" >&2
  if ! {
    emcmake cmake -S "$source" -B "$top/build-$name" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" &&
      cmake --build "$top/build-$name" -j"${KWM_WEB_JOBS:-2}" --target "$name" &&
      cmake --install "$top/build-$name"
  } >"$top/build-$name.log" 2>&1; then
    tail -n 30 "$top/build-$name.log" >&2
    echo "Error: building $name for WebAssembly failed (log: $top/build-$name.log)." >&2
    exit 2
  fi
}

# libFLAC alone: no Ogg, no C++ library, programs, examples, tests or documents. The
# stack protector needs a guard symbol Emscripten's C library lacks.
build FLAC "$top/sources/flac-${flac_version%-*}" \
  -DWITH_OGG=OFF -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
  -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF \
  -DINSTALL_CMAKE_CONFIG_MODULE=OFF -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF
# libsoxr without OpenMP, the libsamplerate interface, tests or examples. Its SIMD
# engines are for x86 and ARM; WebAssembly takes the plain C ones.
build soxr "$top/sources/libsoxr-${soxr_version%-*}" \
  -DWITH_OPENMP=OFF -DWITH_LSR_BINDINGS=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF \
  -DWITH_CR32S=OFF -DWITH_CR64S=OFF

echo "$wanted" >"$stamp"
echo "Built libFLAC and libsoxr for WebAssembly in $(($(date +%s) - started)) s" >&2
echo "$prefix"

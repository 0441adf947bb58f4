#!/usr/bin/env bash
# The Windows stage: the tree cross-built for 32-bit Windows with mingw-w64 and its tests
# run under 32-bit Wine. Installs what is missing (as root) or says how. ./test calls it
# after the Linux suite; it can also be run on its own.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
dir=build/win32
prefix=$root/$dir/prefix          # libraries cross-built for the target (GoogleTest)
jobs=${TV_JOBS:-$(nproc)}
toolchain=$root/cmake/toolchain-mingw32.cmake

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
missing=()
for p in g++-mingw-w64-i686-posix wine32:i386 wine; do installed "$p" || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  else
    echo "Missing packages. Install them with:" >&2
    echo "  sudo dpkg --add-architecture i386 && sudo apt-get update" >&2
    echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
fi

if [ ! -f "$prefix/lib/libgtest.a" ]; then
  cmake -S /usr/src/googletest -B "$dir/googletest" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
  cmake --build "$dir/googletest" -j"$jobs" >/dev/null
  cmake --install "$dir/googletest" >/dev/null
fi

cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DTV_WERROR=ON -DTV_BENCH=OFF >/dev/null
# Wine's prefix is made, and its server and services started, once before anything runs a
# test program (the build runs them to list their tests), never by parallel tests.
WINEPREFIX=$root/$dir/wine32 cmake/wine-run.sh cmd /c exit
cmake --build "$dir" -j"$jobs"
ctest --test-dir "$dir" --output-on-failure -j"$jobs"

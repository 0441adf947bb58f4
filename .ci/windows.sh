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
# xvfb, xauth, imagemagick and Carlito: tools/screenshots.sh photographs the dialogs on a
# virtual display.
for p in g++-mingw-w64-i686-posix wine32:i386 wine xvfb xauth imagemagick fonts-crosextra-carlito; do installed "$p" || missing+=("$p"); done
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

# pugixml (the ribbon host's XML reader) has no Windows build in Debian: its source package,
# fetched with apt-get through a source list of this build folder's own, is built here.
if [ ! -f "$prefix/lib/cmake/pugixml/pugixml-config.cmake" ]; then
  apt=$root/$dir/apt
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$dir/pugixml-src"
  . /etc/os-release
  echo "deb-src http://deb.debian.org/debian $VERSION_CODENAME main" > "$apt/sources.list"
  aptopts=(-o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
           -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache" -o Debug::NoLocking=1)
  apt-get "${aptopts[@]}" update -qq
  (cd "$dir/pugixml-src" && apt-get "${aptopts[@]}" source --download-only -qq pugixml 2>/dev/null)
  tar -xzf "$dir"/pugixml-src/pugixml_*.orig.tar.gz -C "$dir/pugixml-src"
  src=$(find "$dir/pugixml-src" -maxdepth 2 -name CMakeLists.txt -printf '%h\n' | head -1)
  cmake -S "$src" -B "$dir/pugixml-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
  cmake --build "$dir/pugixml-build" -j"$jobs" >/dev/null
  cmake --install "$dir/pugixml-build" >/dev/null
fi

cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DTV_WERROR=ON -DTV_BENCH=OFF >/dev/null
# Wine's prefix is made, and its server and services started, once before anything runs a
# test program (the build runs them to list their tests), never by parallel tests.
WINEPREFIX=$root/$dir/wine32 cmake/wine-run.sh cmd /c exit
cmake --build "$dir" -j"$jobs"
ctest --test-dir "$dir" --output-on-failure -j"$jobs"
bash tools/screenshots.sh "$dir/screenshots"

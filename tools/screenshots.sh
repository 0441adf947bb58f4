#!/usr/bin/env bash
# Photographs every dialog page the Windows build can show: each page is shown by
# tv_screenshots.exe under Wine on a virtual display (Xvfb) and its window's client area is
# saved as OUT/PAGE.png. Checks that each picture has the design's size and is not blank.
#   tools/screenshots.sh [OUT]      (default build/win32/screenshots; the Windows build first:
#                                    .ci/windows.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/win32
out=${1:-$build/screenshots}
exe=$build/tools/screenshots/tv_screenshots.exe
[ -f "$exe" ] || { echo "no $exe: run .ci/windows.sh first" >&2; exit 1; }
for tool in Xvfb xauth import convert identify; do
  command -v "$tool" >/dev/null || { echo "missing $tool (packages xvfb xauth imagemagick)" >&2; exit 1; }
done
mkdir -p "$out"
out=$(cd "$out" && pwd)

# A prefix of its own that draws through the X display (the tests' prefix has no display).
export WINEPREFIX=$build/wine32-display WINEARCH=win32 WINEDEBUG=-all
display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
work=$(mktemp -d)
cleanup() {
  kill "$xvfb" 2>/dev/null || true
  WINEPREFIX=$WINEPREFIX wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i </dev/null >/dev/null 2>&1
  wineserver -w
fi

failed=0
pages=$(wine "$exe" --list </dev/null 2>/dev/null | tr -d '\r')
for page in $pages; do
  log=$work/$page.txt
  wine "$exe" "$page" </dev/null >"$log" 2>&1 &
  pid=$!
  for _ in $(seq 100); do grep -q "^page " "$log" && break; kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  line=$(grep "^page " "$log" | tr -d '\r' || true)
  if [ -z "$line" ]; then
    echo "$page: not shown: $(cat "$log")" >&2
    failed=1
    kill "$pid" 2>/dev/null || true
    continue
  fi
  read -r _ _ x y w h dw dh <<<"$line"
  sleep 1  # let the window paint
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$out/$page.png"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  size=$(identify -format "%wx%h" "$out/$page.png")
  colours=$(convert "$out/$page.png" -format "%k" info:)
  if [ "$size" != "${dw}x${dh}" ]; then
    echo "$page: picture is $size, the design is ${dw}x${dh}" >&2
    failed=1
  elif [ "$colours" -lt 3 ]; then
    echo "$page: picture is blank ($colours colours)" >&2
    failed=1
  else
    echo "$page: $out/$page.png ${size}, $colours colours"
  fi
done
[ -n "$pages" ] || { echo "no pages listed" >&2; exit 1; }
exit "$failed"

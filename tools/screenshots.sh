#!/usr/bin/env bash
# Photographs every dialog page: the host's run of tools/screenshots/pages.tvs on Linux writes
# each page the add-in showed (tv_export_pages), then tv_screenshots.exe shows each one through
# the forms' Windows backend under Wine on a virtual display (Xvfb), and its window's client
# area is saved as OUT/PAGE.png. Checks that each picture has the design's size and is not blank.
#   tools/screenshots.sh [OUT]     default OUT: build/win32/screenshots. Needs the Windows build
#                                  (.ci/windows.sh) and the Linux one (./test: build/, or
#                                  build/ci with CI=true; TV_LINUX_BUILD names another).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/win32
linux=$root/build
[ "${CI:-}" = true ] && linux=$root/build/ci
linux=${TV_LINUX_BUILD:-$linux}
out=${1:-$build/screenshots}
exe=$build/tools/screenshots/tv_screenshots.exe
exporter=$linux/tools/screenshots/tv_export_pages
script=$root/tools/screenshots/pages.tvs
[ -f "$exe" ] || { echo "no $exe: run .ci/windows.sh first" >&2; exit 1; }
[ -x "$exporter" ] || { echo "no $exporter: run ./test first" >&2; exit 1; }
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
  # The designs' fonts that Debian lacks, drawn with free fonts of like widths (Carlito has
  # Calibri's metrics), so that captions fit as they do on Windows.
  for pair in Calibri=Carlito "Verdana=DejaVu Sans Condensed" "Trebuchet MS=DejaVu Sans Condensed"; do
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "${pair%%=*}" /d "${pair#*=}" /f \
      </dev/null >/dev/null 2>&1
  done
  wineserver -w
fi

failed=0
mapfile -t names < <(sed -n 's/^# page: *//p' "$script")
"$exporter" "$work/pages" "$script" >"$work/export.txt" 2>&1 || { cat "$work/export.txt" >&2; exit 1; }
files=("$work"/pages/*.json)
if [ ${#files[@]} -ne ${#names[@]} ]; then
  echo "the run wrote ${#files[@]} pages, $script names ${#names[@]}" >&2
  exit 1
fi
for i in "${!names[@]}"; do
  page=${names[$i]}
  [ "$page" = - ] && continue
  log=$work/$page.txt
  wine "$exe" "${files[$i]}" </dev/null >"$log" 2>&1 &
  pid=$!
  for _ in $(seq 100); do grep -q "^page " "$log" && break; kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  line=$(grep "^page " "$log" | tr -d '\r' || true)
  if [ -z "$line" ]; then
    echo "$page: not shown: $(cat "$log")" >&2
    failed=1
    kill "$pid" 2>/dev/null || true
    continue
  fi
  read -r _ x y w h dw dh <<<"$line"
  sleep 0.5  # let the window paint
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
exit "$failed"

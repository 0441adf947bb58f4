#!/bin/sh
# Runs tallyvane-host.exe under Wine in a prefix of its own: BASE's registry files copied,
# its drive shared, so that what one run leaves in the user's registry never reaches another.
# Arguments: BASE, the Wine runner, the program, then the program's own arguments.
set -u
base=$1; runner=$2; exe=$3; shift 3
prefix=$(mktemp -d "${TMPDIR:-/tmp}/tv-wine-XXXXXX") || exit 2
cp "$base/system.reg" "$base/user.reg" "$base/userdef.reg" "$base/.update-timestamp" "$prefix/" || exit 2
ln -s "$base/drive_c" "$prefix/drive_c"
mkdir "$prefix/dosdevices"
ln -s ../drive_c "$prefix/dosdevices/c:"
ln -s / "$prefix/dosdevices/z:"
WINEPREFIX=$prefix "$runner" "$exe" "$@"
status=$?
# This prefix's server and services end with it.
WINEPREFIX=$prefix wineserver -k 2>/dev/null
rm -rf "$prefix"
exit $status

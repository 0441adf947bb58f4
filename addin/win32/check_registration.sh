#!/bin/sh
# Registers tallyvane.dll with regsvr32 under Wine, checks the per-user keys it writes,
# unregisters it and checks that they are gone. Arguments: the Wine runner and the DLL.
set -u
run=$1; dll=$2
query() { "$run" reg query "$1" /ve >/dev/null 2>&1; }
fail() { echo "FAIL: $*"; "$run" regsvr32 /s /u "$dll" >/dev/null 2>&1; exit 1; }
"$run" regsvr32 /s "$dll" || fail "regsvr32 failed"
for key in 'HKCU\Software\Classes\TallyvaneQV.Connect\CLSID' \
           'HKCU\Software\Classes\CLSID\{6f1c2b7e-3a5d-4e8b-9c21-7d4a0e5b1f31}\InprocServer32'; do
  query "$key" || fail "missing after registration: $key"
done
"$run" reg query 'HKCU\Software\Microsoft\Office\Excel\Addins\TallyvaneQV.Connect' /v LoadBehavior 2>/dev/null |
  grep -q '0x3' || fail "LoadBehavior is not 3"
"$run" regsvr32 /s /u "$dll" || fail "regsvr32 /u failed"
for key in 'HKCU\Software\Classes\TallyvaneQV.Connect' 'HKCU\Software\Microsoft\Office\Excel\Addins\TallyvaneQV.Connect'; do
  query "$key" && fail "left after unregistration: $key"
done
echo "registered and unregistered"

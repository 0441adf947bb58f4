#!/bin/sh
# Registers tallyvane.dll with regsvr32 under Wine, checks that it wrote exactly the per-user
# keys of the registration with their values, unregisters it and checks that the user's
# registry is as it was before. Arguments: the Wine runner and the DLL.
set -u
run=$1; dll=$2
work=$(mktemp -d); trap '[ -n "${TV_KEEP:-}" ] || rm -rf "$work"' EXIT
classes='HKCU\Software\Classes'
fail() { echo "FAIL: $*"; "$run" regsvr32 /s /u "$dll" >/dev/null 2>&1; exit 1; }
value() {  # KEY NAME (empty NAME: the default value) -> the data as reg prints it
  if [ -z "$2" ]; then "$run" reg query "$1" /ve 2>/dev/null; else "$run" reg query "$1" /v "$2" 2>/dev/null; fi |
    tr -d '\r' | sed -n 's/^ *[^ ].*  *REG_[A-Z_]*  *//p' | head -1
}
expect() {  # KEY NAME WANTED
  got=$(value "$1" "$2")
  [ "$got" = "$3" ] || fail "$1 ${2:-(default)} is \"$got\", not \"$3\""
}
# The keys of the user's software, one a line, sorted; and the whole export.
snapshot() {
  rm -f "$work/x.reg"
  "$run" reg export 'HKCU\Software' "$("$run" winepath -w "$work/x.reg" 2>/dev/null | tr -d '\r')" /y >/dev/null 2>&1 ||
    fail "reg export failed"
  iconv -f UTF-16LE -t UTF-8 "$work/x.reg" | tr -d '\r' | sed '1s/^\xEF\xBB\xBF//' > "$work/$1.all"
  grep '^\[' "$work/$1.all" | sort > "$work/$1.keys"
}

# Keys every system has before any add-in is registered.
for key in "$classes" "$classes\\CLSID" "$classes\\TypeLib" "$classes\\Interface" \
           'HKCU\Software\Microsoft\Office\Excel\Addins'; do
  "$run" reg add "$key" /f >/dev/null 2>&1 || fail "cannot create $key"
done
"$run" regsvr32 /s /u "$dll" >/dev/null 2>&1  # a run that failed half-way left nothing behind
snapshot before
"$run" regsvr32 /s "$dll" || fail "regsvr32 failed"
snapshot registered

lib='{6F1C2B7E-3A5D-4E8B-9C21-7D4A0E5B1F30}'
connect='{6F1C2B7E-3A5D-4E8B-9C21-7D4A0E5B1F31}'; sink='{6F1C2B7E-3A5D-4E8B-9C21-7D4A0E5B1F32}'
iconnect='{6F1C2B7E-3A5D-4E8B-9C21-7D4A0E5B1F33}'; isink='{6F1C2B7E-3A5D-4E8B-9C21-7D4A0E5B1F34}'
marshaler='{00020420-0000-0000-C000-000000000046}'
c='HKEY_CURRENT_USER\Software\Classes'
key() { printf '[%s]\n' "$1"; }  # (echo would read \1 and \0 as escapes)
{
  for p in TallyvaneQV.Connect TallyvaneQV.cbTLVN30_QVS; do key "$c\\$p"; key "$c\\$p\\CLSID"; done
  for id in $connect $sink; do
    for sub in '' '\InprocServer32' '\ProgID' '\TypeLib'; do key "$c\\CLSID\\$id$sub"; done
  done
  for sub in '' '\1.0' '\1.0\0' '\1.0\0\win32' '\1.0\FLAGS' '\1.0\HELPDIR'; do key "$c\\TypeLib\\$lib$sub"; done
  for id in $iconnect $isink; do
    for sub in '' '\ProxyStubClsid' '\ProxyStubClsid32' '\TypeLib'; do key "$c\\Interface\\$id$sub"; done
  done
  key 'HKEY_CURRENT_USER\Software\Microsoft\Office\Excel\Addins\TallyvaneQV.Connect'
} | sort > "$work/wanted.keys"
comm -13 "$work/before.keys" "$work/registered.keys" > "$work/added.keys"
comm -23 "$work/before.keys" "$work/registered.keys" > "$work/removed.keys"
[ -s "$work/removed.keys" ] && fail "registration removed keys: $(cat "$work/removed.keys")"
diff -u "$work/wanted.keys" "$work/added.keys" >&2 || fail "registration wrote other keys than the registration's"

path=$("$run" winepath -w "$dll" 2>/dev/null | tr -d '\r')
expect "$classes\\TallyvaneQV.Connect\\CLSID" "" "$connect"
expect "$classes\\TallyvaneQV.cbTLVN30_QVS\\CLSID" "" "$sink"
for id in $connect $sink; do
  expect "$classes\\CLSID\\$id\\InprocServer32" "" "$path"
  expect "$classes\\CLSID\\$id\\InprocServer32" ThreadingModel Apartment
  expect "$classes\\CLSID\\$id\\TypeLib" "" "$lib"
done
expect "$classes\\TypeLib\\$lib\\1.0" "" "Tallyvane Utility for Excel"
expect "$classes\\TypeLib\\$lib\\1.0\\0\\win32" "" "$path"
expect "$classes\\TypeLib\\$lib\\1.0\\FLAGS" "" "0"
expect "$classes\\Interface\\$iconnect" "" "_Connect"
for id in $iconnect $isink; do
  expect "$classes\\Interface\\$id\\ProxyStubClsid32" "" "$marshaler"
  expect "$classes\\Interface\\$id\\TypeLib" "" "$lib"
  expect "$classes\\Interface\\$id\\TypeLib" Version "1.0"
done
addin='HKCU\Software\Microsoft\Office\Excel\Addins\TallyvaneQV.Connect'
expect "$addin" FriendlyName "Tallyvane QV"
expect "$addin" LoadBehavior 0x3

"$run" regsvr32 /s /u "$dll" || fail "regsvr32 /u failed"
snapshot unregistered
diff -u "$work/before.all" "$work/unregistered.all" >&2 || fail "unregistration left the registry changed"
echo "registered and unregistered"

#!/usr/bin/env bash
# Prints the engine's speed and memory ratios, each measured side by side on this machine.
# Builds nothing: it runs build/bench/tallyvane-bench and build/host/tallyvane-host (./test and
# ./run build them outside CI) beside wc, python3 and awk, timing whole processes with
# hyperfine and peak memory with /usr/bin/time -v. Every measurement is repeated ROUNDS times
# (default 3) and each ratio is printed as the range over the rounds, as shared machines are
# noisy. BUILD=dir reads the programs from another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
bench=$build/bench/tallyvane-bench
host=$build/host/tallyvane-host
rounds=${ROUNDS:-3}
for p in "$bench" "$host"; do
  [ -x "$p" ] || { echo "ratios.sh: $p is missing; build it first (./test)" >&2; exit 1; }
done
for t in hyperfine python3 wc awk /usr/bin/time; do
  command -v "$t" >/dev/null || { echo "ratios.sh: $t is missing (Debian: hyperfine, time, python3)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/user"

# The inputs, the same as the benchmarks build in memory (see the comments there).
python3 - "$work" <<'EOF'
import json, sys
work = sys.argv[1]
with open(f"{work}/lines.txt", "w") as f:  # engine_bench.cpp: "word " + i mod 5000 + "  and more text"
    for i in range(1000000):
        f.write(f"word {i % 5000}  and more text\n")
with open(f"{work}/items.txt", "w") as f:  # duplicatecleaner_bench.cpp
    for r in range(1000000):
        f.write(f"item {(r * 999983) % 1000000 % 500000}\n")
for n in (100000, 1000000):  # workbook_bench.cpp
    cells = {f"A{r}": f"word {r % 1000}" for r in range(1, n + 1)}
    json.dump({"sheets": [{"name": "Data", "cells": cells}]}, open(f"{work}/book{n}.json", "w"))
EOF
echo quit >"$work/quit.tvs"

# Mean seconds of a whole process, over several runs.
seconds() {
  hyperfine --style none --warmup 1 --runs "${RUNS:-5}" --export-json "$work/h.json" "$1" >/dev/null 2>&1
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["mean"])' "$work/h.json"
}
# Real time in seconds of each benchmark the filter selects, "name seconds" a line. (A filter
# ends with (/|$): benchmarks of a fixed iteration count have "/iterations:1" after their name.)
inprocess() {
  "$bench" --benchmark_filter="$1" --benchmark_format=json --benchmark_min_time=0.5 2>/dev/null >"$work/b.json"
  python3 - "$work/b.json" <<'EOF'
import json, sys
scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    print(b["name"].split("/iterations")[0].split("/min_time")[0], b["real_time"] * scale[b["time_unit"]])
EOF
}
# Peak resident memory in bytes of one benchmark run alone.
peak() {
  /usr/bin/time -v "$bench" --benchmark_filter="$1" >"$work/p.txt" 2>"$work/t.txt" ||
    { echo "ratios.sh: $1 failed" >&2; exit 1; }
  grep -q '^BM_' "$work/p.txt" || { echo "ratios.sh: no benchmark matches $1" >&2; exit 1; }
  awk -F': ' '/Maximum resident set size/ { print $2 * 1024 }' "$work/t.txt"
}
pick() { awk -v n="$1" '$1 == n { print $2 }' "$work/in.txt"; }
ratio() { python3 -c "print(round($1, 2))"; }

declare -A got
add() { got[$1]="${got[$1]:-} $2"; }

for ((round = 1; round <= rounds; round++)); do
  echo "round $round of $rounds" >&2
  # The three count formulas in the process, against wc on the same lines as a whole process.
  inprocess 'BM_CountFormula/(words|charsNoSpaces|charsWithSpaces)(/|$)' >"$work/in.txt"
  formulas=$(awk '{ s += $2 } END { print s }' "$work/in.txt")
  wc=$(seconds "wc -w -m $work/lines.txt")
  add count "$(ratio "$formulas / $wc")"

  # Opening a file of a million cells, both whole processes.
  open=$(seconds "$host --user-dir $work/user --open $work/book1000000.json $work/quit.tvs")
  py=$(seconds "python3 -c 'import json,sys; json.load(open(sys.argv[1]))' $work/book1000000.json")
  add open "$(ratio "$open / $py")"

  # Keep-first duplicate removal against awk, both over a million rows of which half repeat.
  inprocess 'BM_KeepFirstEntireRows/1000000(/|$)' >"$work/in.txt"
  keep=$(pick BM_KeepFirstEntireRows/1000000)
  awk1=$(seconds "awk '!seen[\$0]++' $work/items.txt")
  add keepfirst "$(ratio "$keep / $awk1")"

  # Growth from 100,000 to a million cells, in the process.
  inprocess 'BM_(LoadWorkbook|SaveWorkbook|KeepFirstEntireRows|BlankRows)/(100000|1000000)(/|$)' >"$work/in.txt"
  for b in LoadWorkbook SaveWorkbook KeepFirstEntireRows BlankRows; do
    add "grow-$b" "$(ratio "$(pick BM_$b/1000000) / $(pick BM_$b/100000)")"
  done

  # Memory: a cell of four characters beyond its text (8 bytes), from the peaks of a near-empty
  # workbook and of 1,000,000 and 4,000,000 such cells; a copy of a million-cell sheet that
  # neither side changes, as a share of the sheet's own memory.
  base=$(peak 'BM_FillShortTexts/0(/|$)')
  one=$(peak 'BM_FillShortTexts/1000000(/|$)')
  four=$(peak 'BM_FillShortTexts/4000000(/|$)')
  copy=$(peak 'BM_FillShortTextsAndCopySheet/1000000(/|$)')
  add mem1 "$(ratio "($one - $base) / 1e6 - 8")"
  add mem4 "$(ratio "($four - $base) / 4e6 - 8")"
  add copy "$(ratio "100 * ($copy - $one) / ($one - $base)")"
done

range() { python3 -c 'import sys; v = sorted(float(x) for x in sys.argv[1:]); print(f"{v[0]:g}" if v[0] == v[-1] else f"{v[0]:g}–{v[-1]:g}")' ${got[$1]}; }
echo "| work | ratio over $rounds rounds |"
echo "|---|---|"
echo "| the three count formulas over 1,000,000 text cells (in-process) / \`wc -w -m\` (whole process) | $(range count) |"
echo "| opening a 1,000,000-cell workbook file: \`tallyvane-host --open\` / \`python3\` \`json.load\` (whole processes) | $(range open) |"
echo "| keep-first duplicate removal on 1,000,000 rows (in-process) / \`awk '!seen[\$0]++'\` (whole process) | $(range keepfirst) |"
echo "| growth from 100,000 to 1,000,000 cells: file load | $(range grow-LoadWorkbook) |"
echo "| growth from 100,000 to 1,000,000 cells: file save | $(range grow-SaveWorkbook) |"
echo "| growth from 100,000 to 1,000,000 cells: keep-first duplicate removal | $(range grow-KeepFirstEntireRows) |"
echo "| growth from 100,000 to 1,000,000 cells: blank-row removal | $(range grow-BlankRows) |"
echo "| bytes per four-character text cell beyond its text, 1,000,000 cells | $(range mem1) |"
echo "| bytes per four-character text cell beyond its text, 4,000,000 cells | $(range mem4) |"
echo "| extra memory of an unchanged copy of a 1,000,000-cell sheet, % of the sheet | $(range copy) |"

#!/usr/bin/env bash
# Cognitive complexity of the project's own functions (clang-tidy's
# readability-function-cognitive-complexity): lists every function above the limit and
# fails; skipped with a message when clang-tidy is not installed.
#   tools/complexity.sh [FILE...]   (default: every source of the project)
# TV_COMPLEXITY_LIMIT changes the limit (60); TV_JOBS the number of parallel runs.
# Macros do not count (TV_COMPLEXITY_MACROS=1 counts them): a test's EXPECT_EQ hides a branch
# that no reader follows, and counting it would rank a flat list of checks above a parser.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
limit=${TV_COMPLEXITY_LIMIT:-60}
ignore_macros=true
[ "${TV_COMPLEXITY_MACROS:-}" = 1 ] && ignore_macros=false
jobs=${TV_JOBS:-$(nproc)}

tidy=$(command -v clang-tidy || command -v clang-tidy-14 || true)
if [ -z "$tidy" ]; then
  echo "complexity: clang-tidy is not installed; check skipped (.ci/deps.sh installs it)"
  exit 0
fi

# A compile database of a clang configure: clang-tidy reads the flags clang would take.
dir=build/tidy
cxx=$(command -v clang++ || command -v c++)
CXX=$cxx cmake -S . -B "$dir" -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DTV_BENCH=OFF >/dev/null

# The project's own sources: what the database compiles from the tree, not what the build
# generates (build/) and not the fuzz corpora (data, never compiled).
if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(python3 - "$dir/compile_commands.json" "$root" <<'EOF'
import json, os, sys
root = os.path.realpath(sys.argv[2])
seen = set()
for entry in json.load(open(sys.argv[1])):
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    rel = os.path.relpath(path, root)
    if rel.startswith(("..", "build" + os.sep)) or os.sep + "corpus" + os.sep in rel or rel in seen:
        continue
    seen.add(rel)
    print(rel)
EOF
  )
fi
[ ${#files[@]} -gt 0 ] || { echo "complexity: no sources found in $dir/compile_commands.json" >&2; exit 2; }

config="{Checks: '-*,readability-function-cognitive-complexity', CheckOptions: [\
{key: readability-function-cognitive-complexity.Threshold, value: '$limit'},\
{key: readability-function-cognitive-complexity.IgnoreMacros, value: '$ignore_macros'}]}"
out=$(mktemp)
report=$(mktemp)
trap 'rm -f "$out" "$report"' EXIT
# Headers of the tree count too; a function of a header is reported once.
printf '%s\0' "${files[@]}" |
  xargs -0 -n 4 -P "$jobs" "$tidy" -p "$dir" --quiet --config="$config" --header-filter="^$root/" >"$out" 2>&1 || true
# A source clang-tidy could not read was not checked: that is a failure, not a pass.
if grep -E "error: " "$out" | grep -v "^Error while processing" >&2; then
  echo "complexity: clang-tidy could not read some sources (above)" >&2
  exit 2
fi
grep -E "warning: (function .*|lambda) has cognitive complexity" "$out" | grep -v "^$root/build/" | sed "s|^$root/||" |
  sort -u >"$report" || true

if [ -s "$report" ]; then
  echo "complexity: functions above $limit:"
  sed -E 's/^([^:]+:[0-9]+):[0-9]+: warning: (function )?(.*) has cognitive complexity of ([0-9]+).*/  \1 \3 (\4)/' "$report"
  exit 1
fi
echo "complexity: no function above $limit in ${#files[@]} sources"

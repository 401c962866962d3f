#!/usr/bin/env bash
# Runs tools/check-layout over small made-up trees: each case puts one
# include into one file of an otherwise empty tree and says whether the
# check must refuse it. Proves the rules catch what they promise to catch.
set -euo pipefail
check="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# file | the folder it includes | refused?
cases=(
  "render/A.cpp|dialog|yes"     # a subsystem reaching up into the main dialog
  "files/A.cpp|dialog|yes"
  "clouds/A.h|dialog|yes"
  "pyramids/A.cpp|plugin|yes"   # nor into the run on top
  "windows/A.cpp|dialog|yes"    # the windows floor stands on core/ and platform/
  "windows/A.cpp|files|yes"
  "windows/A.cpp|core|no"
  "windows/A.cpp|platform|no"
  "clouds/A.cpp|windows|no"     # any subsystem may show a window
  "render/A.cpp|windows|no"
  "dialog/A.cpp|clouds|no"      # the main dialog sits above the subsystems
  "core/A.cpp|render|yes"
  "platform/A.cpp|core|yes"
)

failures=0
for entry in "${cases[@]}"; do
  IFS='|' read -r file folder refused <<<"$entry"
  tree="$scratch/tree"
  rm -rf "$tree"
  mkdir -p "$tree/$(dirname "$file")"
  printf '#include "%s/X.h"\n' "$folder" >"$tree/$file"
  if "$check" "$tree" >/dev/null 2>&1; then got=no; else got=yes; fi
  if [[ "$got" != "$refused" ]]; then
    echo "FAIL: $file including $folder/: refused=$got, expected $refused" >&2
    failures=$((failures + 1))
  fi
done
echo "$((${#cases[@]} - failures)) passed, $failures failed"
((failures == 0))

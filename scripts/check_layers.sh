#!/usr/bin/env bash
# Fails on an include that goes against the layer order, naming the file and the line.
#
# From the bottom: platform, core, the game folders, content, app. Inside the game layer the
# folders stand in this order too: startup, economy, units, level, screens. A folder may
# include its own headers and those of the folders below it; it reaches a folder above only
# through an event or a small interface (a port) it declares itself. Tests, benchmarks and
# fuzz targets may include anything. The build also refuses an include of a layer above (each
# layer's include root holds only its own folders); this check covers the game folders' order
# as well, and paths that climb out of a folder.
set -euo pipefail
cd "$(dirname "$0")/.."

order=(platform core startup economy units level screens content app)
rank() {
  local i
  for i in "${!order[@]}"; do [[ "${order[$i]}" == "$1" ]] && { echo "$i"; return; }; done
  echo -1
}

status=0
while IFS= read -r file; do
  folder="${file#src/}"
  folder="${folder%%/*}"
  own=$(rank "$folder")
  if (( own < 0 )); then
    echo "$file: folder '$folder' has no place in the layer order (${order[*]})"
    status=1
    continue
  fi
  while IFS=: read -r line text; do
    target="${text#*\"}"
    target="${target%%\"*}"
    if [[ "$target" == ../* || "$target" == */../* ]]; then
      echo "$file:$line: includes \"$target\", which climbs out of its folder; include by folder instead"
      status=1
      continue
    fi
    [[ "$target" == */* ]] || continue  # a header beside the file
    to="${target%%/*}"
    other=$(rank "$to")
    if (( other < 0 )); then
      echo "$file:$line: includes \"$target\" from '$to', which has no place in the layer order"
      status=1
    elif (( other > own )); then
      echo "$file:$line: includes \"$target\", but $folder stands below $to (order: ${order[*]}); reach it through an event or a port of $folder's own"
      status=1
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(find src -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

if (( status == 0 )); then echo "layer order kept: ${order[*]}"; fi
exit "$status"

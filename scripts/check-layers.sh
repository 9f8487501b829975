#!/usr/bin/env bash
# Checks the order of layers: the source folders, lowest first, are the list
# KT_SOURCE_DIRS of the top CMakeLists.txt. A folder's files may include only
# headers of their own folder or of a folder before it, and a folder's
# CMakeLists.txt may link only the libraries of folders before it. Every
# include or link that points up is listed ("file:line: include" or
# "CMakeLists: library"), and the check fails.
#
#   scripts/check-layers.sh [source root]     (default: the repository)
set -euo pipefail

root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

# The folders in their order.
mapfile -t dirs < <(sed -n '/^set(KT_SOURCE_DIRS/,/)/p' CMakeLists.txt |
  sed -e 's/^set(KT_SOURCE_DIRS//' -e 's/)//' | tr -s ' \t' '\n' | sed '/^$/d')
if [ ${#dirs[@]} -eq 0 ]; then
  echo "check-layers: no KT_SOURCE_DIRS in $root/CMakeLists.txt" >&2
  exit 2
fi

declare -A rank=()
for i in "${!dirs[@]}"; do
  rank["${dirs[$i]}"]=$i
done

# The folder a path belongs to: the longest listed folder it lies in, or
# nothing.
owner() {
  local path="$1" best="" dir
  for dir in "${dirs[@]}"; do
    if [[ "$path" == "$dir/"* && ${#dir} -gt ${#best} ]]; then
      best="$dir"
    fi
  done
  printf '%s' "$best"
}

# The library each folder's CMakeLists.txt makes.
declare -A libdir=()
for dir in "${dirs[@]}"; do
  [ -f "$dir/CMakeLists.txt" ] || continue
  lib=$(grep -o 'kt_folder_library([a-z_]*' "$dir/CMakeLists.txt" | head -n1 | sed 's/kt_folder_library(//')
  [ -n "$lib" ] && libdir["$lib"]="$dir"
done

failures=0

for dir in "${dirs[@]}"; do
  [ -d "$dir" ] || continue
  own=${rank[$dir]}

  # Includes of the folder's own files (not those of a folder inside it).
  while IFS= read -r -d '' file; do
    [ "$(owner "$file")" = "$dir" ] || continue
    while IFS=: read -r line include; do
      target=$(owner "$include")
      [ -n "$target" ] || continue
      if [ "${rank[$target]}" -gt "$own" ]; then
        echo "$file:$line: #include \"$include\" ($dir may not use $target)"
        failures=$((failures + 1))
      fi
    done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' "$file" |
      sed -E 's/^([0-9]+):[^"]*"([^"]+)".*/\1:\2/')
  done < <(find "$dir" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.inc' -o -name '*.c' -o -name '*.cpp' \) -print0)

  # Libraries the folder links.
  cmakelists="$dir/CMakeLists.txt"
  [ -f "$cmakelists" ] || continue
  self=$(grep -o 'kt_folder_library([a-z_]*' "$cmakelists" | head -n1 | sed 's/kt_folder_library(//')
  for lib in $(grep -v '^[[:space:]]*#' "$cmakelists" | grep -o -E '\bkt_[a-z_]+\b' | sort -u); do
    [ "$lib" = "$self" ] && continue
    target="${libdir[$lib]:-}"
    [ -n "$target" ] || continue
    if [ "${rank[$target]}" -ge "$own" ]; then
      echo "$cmakelists: links $lib ($dir may not use $target)"
      failures=$((failures + 1))
    fi
  done
done

if [ "$failures" -gt 0 ]; then
  echo "check-layers: $failures reference(s) point to a higher layer" >&2
  exit 1
fi
echo "check-layers: ${#dirs[@]} folders, every include and link points down"

#!/bin/bash
# Formats the tree's C and C++ files with clang-format (each file takes the
# nearest .clang-format: the project's, or the CF library's own).
#   bash tools/format.sh           rewrite the files that differ
#   bash tools/format.sh --check   list the files that differ; exit 1 if any do
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "format: clang-format is not installed" >&2; exit 2; }
mapfile -t files < <(git ls-files -- '*.c' '*.cpp' '*.h')
if [ "${1:-}" = --check ]; then
  differ=0
  for f in "${files[@]}"; do
    [ -f "$f" ] || continue
    clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || { echo "$f"; differ=1; }
  done
  exit $differ
fi
printf '%s\0' "${files[@]}" | xargs -0 -r -n 20 -P "$(nproc)" clang-format -i

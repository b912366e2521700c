#!/bin/bash
# Formats the tree's C and C++ files with clang-format (each file takes the
# nearest .clang-format: the project's, or the CF library's own).
#   bash tools/format.sh           rewrite the files that differ
#   bash tools/format.sh --check   list the files that differ; exit 1 if any do
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "format: clang-format is not installed" >&2; exit 2; }
. tools/lib.sh
if [ "${1:-}" = --check ]; then
  # One clang-format per file, on every core; the list comes out in the tree's order.
  differ=$(lumo_source_files | xargs -0 -r -n 1 -P "$(nproc)" sh -c 'clang-format --dry-run -Werror "$1" >/dev/null 2>&1 || echo "$1"' sh | LC_ALL=C sort)
  [ -z "$differ" ] || { echo "$differ"; exit 1; }
  exit 0
fi
lumo_source_files | xargs -0 -r -n 20 -P "$(nproc)" clang-format -i

#!/bin/bash
# Fails unless every executable file in the staged program folder is a 64-bit PE.
dist=${1:?program folder}
status=0
count=0
while IFS= read -r -d '' f; do
  count=$((count + 1))
  desc=$(file -b "$f")
  case "$desc" in
    PE32+*x86-64*) echo "ok: ${f#$dist/}: $desc" ;;
    *) echo "not a 64-bit PE: ${f#$dist/}: $desc"; status=1 ;;
  esac
done < <(find "$dist" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0)
[ $count -gt 0 ] || { echo "no executables in $dist"; exit 1; }
exit $status

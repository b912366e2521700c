#!/bin/bash
# Runs a Windows program under wine64 in its build tree's own prefix (never ~/.wine).
# The prefix is made on first use; a lock keeps parallel first uses from racing.
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/tools/lib.sh"
# The prefix belongs to the build tree of the program (the nearest folder above
# it, or above the working folder, that holds a CMakeCache.txt), else build/.
build_tree() {
  local d
  for d in "$(dirname "$(realpath -m "$1")")" "$PWD"; do
    while [ "$d" != / ]; do [ -f "$d/CMakeCache.txt" ] && { echo "$d"; return; }; d=$(dirname "$d"); done
  done
  echo "$here/build"
}
export WINEPREFIX=${WINEPREFIX:-$(lumo_wineprefix "$(build_tree "${1:-.}")")}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEARCH=win64
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# .ready holds the checksum of the settings the prefix was given: a prefix made
# before they changed is given them again.
settings=$(md5sum <"$here/tools/wine-prefix-setup.sh")
prefix_ready() { [ -f "$WINEPREFIX/.ready" ] && [ "$(cat "$WINEPREFIX/.ready")" = "$settings" ]; }
if ! prefix_ready; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if ! prefix_ready; then
      if [ ! -f "$WINEPREFIX/system.reg" ]; then wineboot -i >/dev/null 2>&1 || exit 1; fi
      bash "$here/tools/wine-prefix-setup.sh" && wineserver -w && echo "$settings" >"$WINEPREFIX/.ready"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
exec "$LUMO_WINE64" "$@"

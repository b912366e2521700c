# Shared by the scripts in tools/ (sourced, not run): the machine set-up, the
# tree's C and C++ files, the build tree's wine prefix, wine's Windows path of
# a Unix path, and a private Xvfb display.
#   . "$(dirname "$0")/lib.sh"

# Sets the machine up when run as root (tools/bootstrap.sh, from the tree's
# top); otherwise says, as $1, that it skipped it.
lumo_set_up_machine() {
  if [ "$(id -u)" = 0 ]; then
    bash tools/bootstrap.sh 8>&-
  else
    echo "$1: not root; skipping the machine set-up (run 'sudo bash tools/bootstrap.sh' once)" >&2
  fi
}

# The tracked C and C++ files that are present, NUL-separated, from the tree's
# top (one deleted but not yet committed is skipped).
lumo_source_files() {
  git ls-files -z -- '*.c' '*.cpp' '*.h' | while IFS= read -r -d '' f; do
    if [ -f "$f" ]; then printf '%s\0' "$f"; fi
  done
}

# The wine program; wine-run.sh runs every Windows program through it.
LUMO_WINE64=/usr/lib/wine/wine64

# The wine prefix of a build tree: <build tree>/wineprefix, never ~/.wine.
lumo_wineprefix() { echo "$(realpath -m "$1")/wineprefix"; }

# Wine in the prefix of build tree $1, 64-bit and quiet: exports WINEPREFIX,
# WINEDEBUG and WINEARCH.
lumo_wine_env() {
  WINEPREFIX=$(lumo_wineprefix "$1")
  export WINEPREFIX WINEDEBUG=-all WINEARCH=win64
}

# Wine's Windows path of a Unix path: /a/b c -> Z:\a\b c.
lumo_winpath() { echo "Z:${1//\//\\}"; }

# Starts a private Xvfb display, 1920x1080 in 24-bit colour: Xvfb picks a free
# display number itself and writes it to a file, so parallel runs never race
# for one. Exports DISPLAY and keeps the server's process id in LUMO_XVFB_PID;
# fails (with "$1: Xvfb did not start") unless the server is up and has
# written its display number.
LUMO_XVFB_PID=
lumo_start_xvfb() {
  local who=$1 dispfile display
  dispfile=$(mktemp)
  Xvfb -displayfd 7 -screen 0 1920x1080x24 -nolisten tcp 7>"$dispfile" >/dev/null 2>&1 &
  LUMO_XVFB_PID=$!
  for _ in $(seq 1 100); do
    [ -s "$dispfile" ] && break
    kill -0 "$LUMO_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  display=$(tr -dc 0-9 <"$dispfile")
  rm -f "$dispfile"
  if [ -z "$display" ] || ! kill -0 "$LUMO_XVFB_PID" 2>/dev/null; then
    echo "$who: Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=:$display
}

# Stops the display lumo_start_xvfb started, if any.
lumo_stop_xvfb() {
  [ -z "$LUMO_XVFB_PID" ] || kill "$LUMO_XVFB_PID" >/dev/null 2>&1 || true
}

#!/bin/bash
# Makes a sample recorded project with the media fixtures and opens it in the
# converter under wine: on the user's display when there is one, otherwise on a
# private Xvfb display, with a screenshot of the window written to a file.
#   bash tools/run-sample.sh [screenshot.png]
# It sets the machine up and builds first, as tools/setup.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build}
here=$PWD
bash tools/setup.sh
cmake --build "$BUILD" -j"${JOBS:-$(nproc)}" --target dist lumo_sample_project >/dev/null

export WINEPREFIX=$here/$BUILD/wineprefix WINEDEBUG=-all WINEARCH=win64
sample=$here/$BUILD/sample
project="$sample/Sample Recording"
rm -rf "$project"
mkdir -p "$sample"
winpath() { echo "Z:$(echo "$1" | sed 's#/#\\#g')"; }
tools/wine-run.sh "$BUILD/bin/lumo_sample_project.exe" "$(winpath "$project")" >/dev/null
# The wine session ends before the converter starts, so the converter's session
# (and its desktop) belongs to the display it is shown on.
wineserver -w
echo "run-sample: sample project in $project"

exe="$here/$BUILD/dist/LumovaneConverter.exe"
if [ -n "${DISPLAY:-}" ]; then
  echo "run-sample: starting the converter on display $DISPLAY (close its window to end)"
  exec tools/wine-run.sh "$exe" "$(winpath "$project")"
fi

shot=${1:-$here/$BUILD/sample/converter.png}
xvfb_pid=
converter_pid=
cleanup() {
  [ -z "$converter_pid" ] || kill "$converter_pid" >/dev/null 2>&1 || true
  wineserver -k >/dev/null 2>&1 || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" >/dev/null 2>&1 || true
}
trap cleanup EXIT
dispfile=$(mktemp)
Xvfb -displayfd 7 -screen 0 1920x1080x24 -nolisten tcp 7>"$dispfile" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
  [ -s "$dispfile" ] && break
  sleep 0.1
done
display=$(tr -dc 0-9 < "$dispfile"); rm -f "$dispfile"
[ -n "$display" ] || { echo "run-sample: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$display
tools/wine-run.sh "$exe" "$(winpath "$project")" &
converter_pid=$!
echo "run-sample: the converter runs on a private display :$display; taking a screenshot"
# Waits (at most a minute) for the window, titled with the project's name, then for its painting.
for _ in $(seq 1 120); do
  xwininfo -root -tree -display "$DISPLAY" 2>/dev/null | grep -q '"Sample Recording"' && break
  sleep 0.5
done
sleep 2
xwd -root -display "$DISPLAY" | convert xwd:- png:"$shot"
echo "run-sample: screenshot of the converter window in $shot"

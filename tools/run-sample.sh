#!/bin/bash
# Makes a sample recorded project with the media fixtures and opens it in the
# converter under wine: on the user's display when there is one, otherwise on a
# private Xvfb display, with a screenshot of the window written to a file.
#   bash tools/run-sample.sh [screenshot.png]
# It sets the machine up first, as tools/setup.sh does, then builds only the
# program folder and the sample project's maker, not the test programs.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build}
. tools/lib.sh
lumo_set_up_machine run-sample
bash tools/setup.sh --build-only dist lumo_sample_project
build=$(realpath "$BUILD")
lumo_wine_env "$build"

sample=$build/sample
project="$sample/Sample Recording"
rm -rf "$project"
mkdir -p "$sample"
echo "run-sample: writing the sample project (the first start of wine makes its prefix, which takes a while)"
tools/wine-run.sh "$build/bin/lumo_sample_project.exe" "$(lumo_winpath "$project")" >/dev/null
# The wine session ends before the converter starts, so the converter's session
# (and its desktop) belongs to the display it is shown on.
wineserver -w
echo "run-sample: sample project in $project"

exe="$build/dist/LumovaneConverter.exe"
if [ -n "${DISPLAY:-}" ]; then
  echo "run-sample: starting the converter on display $DISPLAY (close its window to end)"
  exec tools/wine-run.sh "$exe" "$(lumo_winpath "$project")"
fi

shot=${1:-$sample/converter.png}
converter_pid=
cleanup() {
  [ -z "$converter_pid" ] || kill "$converter_pid" >/dev/null 2>&1 || true
  wineserver -k >/dev/null 2>&1 || true
  lumo_stop_xvfb
}
trap cleanup EXIT
lumo_start_xvfb run-sample || exit 1
tools/wine-run.sh "$exe" "$(lumo_winpath "$project")" &
converter_pid=$!
echo "run-sample: the converter runs on a private display $DISPLAY; taking a screenshot"
# Waits (at most a minute) for the window, titled with the project's name, then for its painting.
for _ in $(seq 1 120); do
  xwininfo -root -tree -display "$DISPLAY" 2>/dev/null | grep -q '"Sample Recording"' && break
  sleep 0.5
done
sleep 2
xwd -root -display "$DISPLAY" | convert xwd:- png:"$shot"
echo "run-sample: screenshot of the converter window in $shot"

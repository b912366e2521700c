#!/bin/bash
# Export benchmark of qzencoder2.dll (not a test): a 60-second 1280x720
# recording exported at 1280x720 with the converter's options, beside
# Debian's ffmpeg doing the same decode, scale, x264 and AAC work when it is
# installed (this script installs nothing). Then the same recording played
# ten times (10 minutes) to show that memory stays flat, and the time an export
# takes to end after Stop.
#   bash tools/bench-encoder.sh            (after building target encoder_bench)
# BUILD=<build tree> and WORK=<scratch folder> may be set.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$here/build}
bench=$build/bin/encoder_bench.exe
[ -f "$bench" ] || { echo "build the target encoder_bench first" >&2; exit 1; }
work=${WORK:-$(mktemp -d /tmp/qzbench.XXXXXX)}
mkdir -p "$work"
. "$here/tools/lib.sh"
winwork=$(lumo_winpath "$work")
export WINEPREFIX=${WINEPREFIX:-$(lumo_wineprefix "$build")}  # the build tree's prefix, never the system's
wine() { "$here/tools/wine-run.sh" "$@"; }
timed() { /usr/bin/time -f "wall_s=%e max_rss_kb=%M" -o "$work/time.txt" "$@"; cat "$work/time.txt"; }

[ -f "$work/video.mov" ] || wine "$bench" make "$winwork" 60
echo "== qzencoder2, 60 s at 1280x720"
timed "$here/tools/wine-run.sh" "$bench" export "$winwork" 1
echo "== qzencoder2, 10 min at 1280x720 (the 60 s recording ten times)"
timed "$here/tools/wine-run.sh" "$bench" export "$winwork" 10
echo "== qzencoder2, Stop two seconds into an export: time until Run returns"
wine "$bench" stop "$winwork"

if command -v ffmpeg >/dev/null; then
  echo "== Debian ffmpeg, 60 s at 1280x720, same work"
  timed ffmpeg -nostdin -y -loglevel error -i "$work/video.mov" -i "$work/audio.m4a" -map 0:v -map 1:a \
    -vf "scale=1280:720:force_original_aspect_ratio=decrease,pad=1280:720:(ow-iw)/2:(oh-ih)/2,setsar=1,format=yuv420p" \
    -r 30 -c:v libx264 -preset ultrafast -profile:v baseline -level 30 -crf 20 -threads 0 \
    -c:a aac -ac 2 -b:a 128k "$work/ffmpeg.mp4"
else
  echo "(Debian's ffmpeg is not installed: no comparison)"
fi
echo "files in $work"

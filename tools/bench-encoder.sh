#!/bin/bash
# Export benchmark of qzencoder2.dll (not a test): a generated 60-second
# 1280x720 recording exported at 1280x720 with the converter's options, and
# the same recording played ten times (10 minutes, to show that memory stays
# flat), each beside Debian's ffmpeg doing the same decode, scale, x264 and
# AAC work when it is installed (this script installs nothing: apt-get
# install ffmpeg time). Times are in-process: Run's wall time for ours,
# ffmpeg's -benchmark rtime for ffmpeg; runs alternate, and the median of
# each is compared. Then one and two processors (taskset): one thread against
# two, and the time an export takes to end after Stop.
#   bash tools/bench-encoder.sh            (after building target encoder_bench)
# BUILD=<build tree>, WORK=<scratch folder>, RUNS=<runs of the 60 s export,
# default 3>, LONG_RUNS=<runs of the 10 min export, default 1> and FEW=0
# (no taskset part) may be set.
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
# One wine session for all the runs (it ends by itself half a minute after the last).
wine cmd /c exit >/dev/null 2>&1 || true
wineserver -p30 >/dev/null 2>&1 || true
have_ffmpeg=$(command -v ffmpeg >/dev/null && echo 1 || echo 0)
have_time=$([ -x /usr/bin/time ] && echo 1 || echo 0)

# The middle value of the arguments.
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
field() { grep -o "\b$1=[0-9.]*" | head -1 | cut -d= -f2; }

# ours <repeats> [serial|overlapped] [cpu list]: one export; sets s (seconds)
# and m (peak working set, MB) and r (peak resident size of the wine
# process, MB, when /usr/bin/time is there).
ours() {
  local pin=() out
  [ -z "${3:-}" ] || pin=(taskset -c "$3")
  if [ "$have_time" = 1 ]; then
    out=$("${pin[@]}" /usr/bin/time -f "max_rss_kb=%M" -o "$work/time.txt" "$here/tools/wine-run.sh" "$bench" \
      export "$winwork" "$1" 1280x720 ${2:-})
    r=$(awk -F= '{printf "%.0f", $2 / 1024}' "$work/time.txt")
  else
    out=$("${pin[@]}" "$here/tools/wine-run.sh" "$bench" export "$winwork" "$1" 1280x720 ${2:-})
    r=n/a
  fi
  case "$out" in *result=0*) ;; *) echo "export failed: $out" >&2; exit 1 ;; esac
  s=$(field seconds <<<"$out")
  m=$(field peak_working_set_mb <<<"$out")
}

# theirs <repeats>: ffmpeg on the same files played that many times; sets fs
# (seconds) and fm (peak resident size, MB).
theirs() {
  local loop=$(($1 - 1)) out
  out=$(ffmpeg -nostdin -hide_banner -nostats -benchmark -y -loglevel info \
    -stream_loop $loop -i "$work/video.mov" -stream_loop $loop -i "$work/audio.m4a" -map 0:v -map 1:a \
    -vf "scale=1280:720:force_original_aspect_ratio=decrease,pad=1280:720:(ow-iw)/2:(oh-ih)/2,setsar=1,format=yuv420p" \
    -r 30 -c:v libx264 -preset ultrafast -profile:v baseline -level 30 -crf 20 -threads 0 \
    -c:a aac -ac 2 -b:a 128k "$work/ffmpeg.mp4" 2>&1 | grep '^bench:')
  fs=$(field rtime <<<"$out")
  fm=$(field maxrss <<<"$out" | awk '{printf "%.0f", $1 / 1024}')
}

# compare <label> <repeats> <runs>: alternating runs of ours and ffmpeg.
compare() {
  local all=() allf=() i
  echo "== $1 at 1280x720 ($3 run(s) each, alternating; in-process times)"
  for i in $(seq 1 "$3"); do
    ours "$2"
    all+=("$s")
    echo "  qzencoder2 run $i: ${s} s, peak working set ${m} MB, peak resident ${r} MB"
    if [ "$have_ffmpeg" = 1 ]; then
      theirs "$2"
      allf+=("$fs")
      echo "  ffmpeg     run $i: ${fs} s, peak resident ${fm} MB"
    fi
  done
  local mo mf
  mo=$(median "${all[@]}")
  if [ "$have_ffmpeg" = 1 ]; then
    mf=$(median "${allf[@]}")
    echo "  median: qzencoder2 ${mo} s, ffmpeg ${mf} s, ratio $(awk -v a="$mo" -v b="$mf" 'BEGIN {printf "%.2f", a / b}')"
  else
    echo "  median: qzencoder2 ${mo} s (Debian's ffmpeg is not installed: no comparison)"
  fi
}

echo "machine: $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
[ -f "$work/video.mov" ] || wine "$bench" make "$winwork" 60
compare "60 s recording" 1 "${RUNS:-3}"
compare "10 min recording (the 60 s one ten times)" 10 "${LONG_RUNS:-1}"

if [ "${FEW:-1}" != 0 ] && command -v taskset >/dev/null; then
  echo "== few processors (taskset), 60 s: one thread (serial) against two (overlapped, the default)"
  for cpus in 0 0,1; do
    ours 1 serial "$cpus"; one=$s
    ours 1 overlapped "$cpus"; two=$s
    echo "  cpus $cpus: serial ${one} s, overlapped ${two} s"
  done
fi

echo "== Stop two seconds into an export: time until Run returns"
wine "$bench" stop "$winwork"
echo "files in $work"

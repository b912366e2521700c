#!/bin/bash
# Export benchmark of qzencoder2.dll (not a test). Generated 60-second
# recordings (moving noise with a tone) are exported at 1280x720 with the
# converter's options: a 1280x720 source (no scaling), a 1920x1080 one
# (scaled down) and an 886x1920 portrait one (scaled and pillarboxed). Each
# beside Debian's ffmpeg 5.1 doing the same decode, fit, x264 and AAC work,
# and beside x264 alone (our build, in-process) on the same output pictures
# (made by ffmpeg with the same fit), the limit of an export. Debian's ffmpeg
# is needed for those comparisons: it is installed here when missing and the
# script runs as root (apt-get install ffmpeg time; a benchmark tool only,
# never needed to build or test). Times are in-process: Run's wall time
# for ours, ffmpeg's -benchmark rtime, the encode loop for x264 alone; runs
# alternate and the medians are compared. Then the same exports pinned to two
# processors and to one (taskset): the library's choice, one thread, and
# ffmpeg; a 10-minute export (one source played ten times, to show that
# memory stays flat); and the time an export takes to end after Stop. Every
# line carries the load average of the moment: other work on the machine
# slows every side.
#   bash tools/bench-encoder.sh            (after building target encoder_bench)
# BUILD=<build tree>, WORK=<scratch folder>, RUNS=<runs per case on all
# processors, default 3>, FEW_RUNS=<runs per case on few processors, default
# 1>, LONG_RUNS=<runs of the 10-minute export, default 1>, SOURCES=<source
# sizes, default "1280x720 1920x1080 886x1920">, FEW_CPUS=<the pinned cpu
# lists, default "0,1 0">, ALL=0 (no part on all processors), FEW=0 (no
# taskset part),
# LONG=0 (no 10-minute export) and NICE=<niceness> (every run at that
# niceness, -15 say as root: on a busy machine the other work then weighs
# less on every side) may be set.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$here/build}
bench=$build/bin/encoder_bench.exe
[ -f "$bench" ] || { echo "build the target encoder_bench first" >&2; exit 1; }
work=${WORK:-$(mktemp -d /tmp/qzbench.XXXXXX)}
mkdir -p "$work"
[ -z "${NICE:-}" ] || renice -n "$NICE" $$ >/dev/null
. "$here/tools/lib.sh"
winwork=$(lumo_winpath "$work")
export WINEPREFIX=${WINEPREFIX:-$(lumo_wineprefix "$build")}  # the build tree's prefix, never the system's
export WINEDEBUG=-all
wine() { "$here/tools/wine-run.sh" "$@"; }
# One wine session for all the runs (it ends by itself half a minute after the last).
wine cmd /c exit >/dev/null 2>&1 || true
wineserver -p30 >/dev/null 2>&1 || true

if { ! command -v ffmpeg >/dev/null || [ ! -x /usr/bin/time ]; } && [ "$(id -u)" = 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq ffmpeg time >/dev/null 2>&1 ||
    echo "(could not install ffmpeg and time: no comparison)" >&2
fi
have_ffmpeg=$(command -v ffmpeg >/dev/null && echo 1 || echo 0)
have_time=$([ -x /usr/bin/time ] && echo 1 || echo 0)

sources=(${SOURCES:-1280x720 1920x1080 886x1920})
out=1280x720
ow=${out%x*} oh=${out#*x}
# The library's fit of every picture, for ffmpeg and for the pictures of x264 alone.
fit="scale=w=$ow:h=$oh:force_original_aspect_ratio=decrease:force_divisible_by=2:flags=bicubic,format=yuv420p"
fit+=",pad=w=$ow:h=$oh:x=(ow-iw)/2:y=(oh-ih)/2:color=black,setsar=1"

# The middle value of the arguments.
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
field() { grep -o "\b$1=[0-9.]*" | head -1 | cut -d= -f2; }
load() { cut -d' ' -f1 /proc/loadavg; }
pinned() { if [ -n "$1" ]; then echo taskset -c "$1"; fi; }

# ours <source> <repeats> <mode: default|serial|overlapped> [cpu list]: one
# export; sets s (seconds), m (peak working set, MB) and r (peak resident
# size of the wine process, MB, when /usr/bin/time is there).
ours() {
  local mode=() res
  [ "$3" = default ] || mode=("$3")
  local timer=()
  [ "$have_time" = 1 ] && timer=(/usr/bin/time -f "max_rss_kb=%M" -o "$work/time.txt")
  res=$($(pinned "${4:-}") "${timer[@]}" "$here/tools/wine-run.sh" "$bench" export "$winwork" "$1" "$2" "$out" \
    "${mode[@]}")
  case "$res" in *result=0*) ;; *) echo "export failed: $res" >&2; exit 1 ;; esac
  s=$(field seconds <<<"$res")
  m=$(field peak_working_set_mb <<<"$res")
  r=n/a
  [ "$have_time" = 1 ] && r=$(awk -F= '{printf "%.0f", $2 / 1024}' "$work/time.txt")
  return 0
}

# theirs <source> <repeats> [cpu list]: ffmpeg on the same files played that
# many times; sets fs (seconds) and fm (peak resident size, MB).
theirs() {
  local loop=$(($2 - 1)) res
  res=$($(pinned "${3:-}") ffmpeg -nostdin -hide_banner -nostats -benchmark -y -loglevel info \
    -stream_loop $loop -i "$work/video-$1.mov" -stream_loop $loop -i "$work/audio.m4a" -map 0:v -map 1:a \
    -vf "$fit" -r 30 -c:v libx264 -preset ultrafast -profile:v baseline -level 30 -crf 20 -threads 0 \
    -c:a aac -ac 2 -b:a 128k "$work/ffmpeg.mp4" 2>&1 | grep '^bench:')
  fs=$(field rtime <<<"$res")
  fm=$(field maxrss <<<"$res" | awk '{printf "%.0f", $1 / 1024}')
}

# alone [cpu list]: x264 alone (our build, in-process) on $work/pictures.yuv;
# sets xs (seconds).
alone() {
  local res
  res=$($(pinned "${1:-}") "$here/tools/wine-run.sh" "$bench" x264 "$winwork\\pictures.yuv" "$out")
  case "$res" in *result=0*) ;; *) echo "x264 alone failed: $res" >&2; exit 1 ;; esac
  xs=$(field seconds <<<"$res")
}

# compare <source> <runs> [cpu list]: alternating runs of ours (the library's
# choice), ffmpeg and x264 alone; with a cpu list also ours on one thread.
compare() {
  local src=$1 runs=$2 cpus=${3:-} i all=() allf=() allx=() alls=()
  echo "== $src -> $out, ${cpus:+cpus $cpus, }$runs run(s) each, alternating"
  if [ "$have_ffmpeg" = 1 ]; then
    ffmpeg -nostdin -v error -y -i "$work/video-$src.mov" -vf "$fit" -f rawvideo -pix_fmt yuv420p "$work/pictures.yuv"
  fi
  for i in $(seq 1 "$runs"); do
    ours "$src" 1 default "$cpus"
    all+=("$s")
    echo "  ours        run $i: ${s} s, peak working set ${m} MB, resident ${r} MB (load $(load))"
    if [ -n "$cpus" ]; then
      ours "$src" 1 serial "$cpus"
      alls+=("$s")
      echo "  ours serial run $i: ${s} s (load $(load))"
    fi
    if [ "$have_ffmpeg" = 1 ]; then
      theirs "$src" 1 "$cpus"
      allf+=("$fs")
      echo "  ffmpeg      run $i: ${fs} s, resident ${fm} MB (load $(load))"
      alone "$cpus"
      allx+=("$xs")
      echo "  x264 alone  run $i: ${xs} s (load $(load))"
    fi
  done
  local mo mf mx
  mo=$(median "${all[@]}")
  local line="  median: ours ${mo} s"
  [ -z "$cpus" ] || line+=", one thread $(median "${alls[@]}") s"
  if [ "$have_ffmpeg" = 1 ]; then
    mf=$(median "${allf[@]}")
    mx=$(median "${allx[@]}")
    line+=", ffmpeg ${mf} s, x264 alone ${mx} s; ours / ffmpeg $(ratio "$mo" "$mf"), ours / x264 alone $(ratio "$mo" "$mx")"
  else
    line+=" (Debian's ffmpeg is not installed: no comparison)"
  fi
  [ -z "$cpus" ] || line+=", ours / one thread $(ratio "$mo" "$(median "${alls[@]}")")"
  echo "$line"
  rm -f "$work/pictures.yuv"
}

echo "machine: $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
needed=()
for src in "${sources[@]}"; do [ -f "$work/video-$src.mov" ] || needed+=("$src"); done
[ "${#needed[@]}" = 0 ] || wine "$bench" make "$winwork" 60 "${needed[@]}"
if [ "${ALL:-1}" != 0 ]; then
  for src in "${sources[@]}"; do compare "$src" "${RUNS:-3}"; done
fi

if [ "${FEW:-1}" != 0 ] && command -v taskset >/dev/null; then
  for cpus in ${FEW_CPUS:-0,1 0}; do
    for src in "${sources[@]}"; do compare "$src" "${FEW_RUNS:-1}" "$cpus"; done
  done
fi

long=${sources[${#sources[@]} - 1]}
[ "${#sources[@]}" -lt 2 ] || long=${sources[1]}
if [ "${LONG:-1}" != 0 ]; then
  echo "== 10 minutes ($long played ten times) -> $out: memory stays flat"
  for i in $(seq 1 "${LONG_RUNS:-1}"); do
    ours "$long" 10 default
    echo "  ours   run $i: ${s} s, peak working set ${m} MB, resident ${r} MB (load $(load))"
    if [ "$have_ffmpeg" = 1 ]; then
      theirs "$long" 10
      echo "  ffmpeg run $i: ${fs} s, resident ${fm} MB (load $(load))"
    fi
  done
fi

echo "== Stop two seconds into an export of $long: time until Run returns (load $(load))"
wine "$bench" stop "$winwork" "$long"
echo "files in $work"

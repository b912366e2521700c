#!/bin/bash
# Sets up a Debian 12 machine for building Lumovane Converter, as root:
# the build and test packages, a deb-src line, and the cross-built
# dependencies (x264, FFmpeg, OpenSSL's libcrypto, expat) in a cache outside
# the source tree. Idempotent: a second run finds every stamp and does nothing.
#
# Environment:
#   LUMOVANE_DEPS   cache root (default /var/cache/lumovane-deps)
#   JOBS            parallel build jobs (default: number of cores)
set -euo pipefail

DEPS_ROOT=${LUMOVANE_DEPS:-/var/cache/lumovane-deps}
HOST=x86_64-w64-mingw32
CACHE=$DEPS_ROOT/$HOST
SRC=$DEPS_ROOT/src
JOBS=${JOBS:-$(nproc)}

say() { echo "bootstrap: $*"; }
die() { echo "bootstrap: error: $*" >&2; exit 1; }

[ "$(id -u)" = 0 ] || die "run as root (it installs packages and writes $DEPS_ROOT)"

# ---------------------------------------------------------------- packages
PACKAGES=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  mingw-w64-x86-64-dev mingw-w64-tools
  wine wine64 fonts-wine fonts-dejavu-core xvfb xauth
  nasm cmake make pkg-config clang-format googletest xz-utils dpkg-dev file perl ca-certificates
  fonts-liberation x11-apps x11-utils imagemagick git
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done

# A fresh machine lists "Types: deb" only; apt-get source needs deb-src too.
ensure_deb_src() {
  local f=/etc/apt/sources.list.d/debian.sources
  if [ -f "$f" ] && grep -q '^Types:' "$f" && ! grep -q '^Types:.*deb-src' "$f"; then
    sed -i 's/^Types: deb$/Types: deb deb-src/' "$f"
    return 0
  fi
  if [ ! -f "$f" ] && [ -f /etc/apt/sources.list ] && ! grep -q '^deb-src' /etc/apt/sources.list; then
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >> /etc/apt/sources.list
    return 0
  fi
  return 1
}

# "Sources updated" is kept in a file, since apt_update also runs inside the
# command substitutions of fetch_source, whose variables do not come back.
updated_mark=$(mktemp)
trap 'rm -f "$updated_mark"' EXIT
apt_update() {
  [ -s "$updated_mark" ] && return 0
  say "apt-get update"
  apt-get -o DPkg::Lock::Timeout=600 update -qq || die "apt-get update failed"
  echo 1 > "$updated_mark"
}

if ensure_deb_src; then say "added deb-src to the package sources"; apt_update; fi

if [ ${#missing[@]} -gt 0 ]; then
  apt_update
  say "installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" \
    || die "package installation failed"
fi

command -v $HOST-g++-posix >/dev/null || die "$HOST-g++-posix not found after installation"

# ---------------------------------------------------------------- sources
# Picks a version of a source package whose major.minor matches $2 from
# apt-cache showsrc, newest first, and downloads and unpacks it into $SRC.
# Some listed versions cannot be downloaded: the next one is tried.
# Prints the chosen version on stdout.
fetch_source() {
  local pkg=$1 want=$2 versions v dir
  # A version taken by an earlier run is kept: no download, same build.
  if [ -f "$SRC/$pkg.version" ]; then
    v=$(cat "$SRC/$pkg.version")
    if [ -f "$SRC/$pkg-$v/.unpacked" ]; then echo "$v"; return 0; fi
  fi
  versions=$(apt-cache showsrc "$pkg" 2>/dev/null | awk '/^Version:/{print $2}' | sort -uVr)
  if [ -z "$versions" ]; then apt_update >&2; versions=$(apt-cache showsrc "$pkg" | awk '/^Version:/{print $2}' | sort -uVr); fi
  [ -n "$versions" ] || die "apt-cache showsrc $pkg lists no version (is a deb-src line present?)"
  for v in $versions; do
    case "$v" in *:$want*|$want*) ;; *) continue ;; esac
    dir=$SRC/$pkg-$v
    if [ -f "$dir/.unpacked" ]; then echo "$v"; return 0; fi
    rm -rf "$dir" "$SRC/dl-$pkg"; mkdir -p "$SRC/dl-$pkg"
    chown _apt "$SRC/dl-$pkg" 2>/dev/null || true   # lets apt download without its sandbox warning
    if (cd "$SRC/dl-$pkg" && apt-get source --download-only -qq "$pkg=$v" >&2); then
      (cd "$SRC/dl-$pkg" && dpkg-source --no-check -x ./*.dsc "$dir" >/dev/null) || { rm -rf "$dir"; die "unpacking $pkg $v failed"; }
      rm -rf "$SRC/dl-$pkg"
      touch "$dir/.unpacked"
      echo "$v" > "$SRC/$pkg.version"
      say "$pkg: took version $v" >&2
      echo "$v"; return 0
    fi
    say "$pkg $v could not be downloaded; trying another listed version" >&2
  done
  die "no downloadable $pkg version $want* among: $(echo $versions)"
}

# Runs a build function into a versioned prefix; the stamp is written last, so
# a failed build leaves no stamp and the next run starts again from scratch.
build_into() {
  local name=$1 prefix=$2 fn=$3
  if [ -f "$prefix/.stamp" ]; then say "$name: cached in $prefix"; return 0; fi
  say "$name: building into $prefix"
  rm -rf "$prefix" "$prefix.build"; mkdir -p "$prefix.build"
  local t0=$SECONDS
  if ! (cd "$prefix.build" && $fn "$prefix") > "$prefix.log" 2>&1; then
    tail -40 "$prefix.log" >&2
    rm -rf "$prefix" "$prefix.build"
    die "$name build failed (log: $prefix.log)"
  fi
  rm -rf "$prefix.build"
  date -u +%FT%TZ > "$prefix/.stamp"
  say "$name: built in $((SECONDS - t0)) s"
}

mkdir -p "$SRC" "$CACHE"
X264_V=$(fetch_source x264 2:0.164)
FFMPEG_V=$(fetch_source ffmpeg 7:5.1)
OPENSSL_V=$(fetch_source openssl 3.0)
EXPAT_V=$(fetch_source expat 2.5)
strip_epoch() { echo "${1#*:}"; }
# The cache key of a build: a hash of its recipe (the build function's text)
# and of what else it builds on, so a changed recipe never reuses an old build.
recipe_key() { printf '%s\n' "$@" | sha1sum | cut -c1-8; }

# ---------------------------------------------------------------- x264
build_x264() {
  cp -a "$SRC/x264-$X264_V/." .
  ./configure --host=$HOST --cross-prefix=$HOST- --prefix="$1" \
    --enable-static --disable-cli --disable-opencl --enable-win32thread \
    --disable-avs --disable-swscale --disable-lavf --disable-ffms --disable-gpac --disable-lsmash
  make -j"$JOBS"
  make install
}
X264_P=$CACHE/x264-$(strip_epoch "$X264_V")-$(recipe_key "$(declare -f build_x264)")
build_into x264 "$X264_P" build_x264

# ---------------------------------------------------------------- FFmpeg
# The one list of FFmpeg components the project uses: the converter's inputs
# (recorded H.264 video, PCM / Apple Lossless / AAC / AAC-ELD audio, the fill
# media), its MP4 output, and the encoders that make the fill media and the
# test fixtures.
FFMPEG_COMPONENTS=(
  --enable-decoder=h264,aac,alac,pcm_s16le,pcm_s16be,mp2,mp3,mpeg4,rawvideo
  --enable-encoder=libx264,aac,mp2,mpeg4,alac,pcm_s16le,pcm_s16be,rawvideo
  --enable-demuxer=mov,avi,mp3,wav,aac,h264
  --enable-muxer=mp4,mov,ipod,avi,mp2,wav
  --enable-parser=h264,aac,mpegaudio,mpeg4video
  --enable-bsf=aac_adtstoasc,h264_mp4toannexb,extract_extradata
  --enable-protocol=file
  --enable-filter=buffer,buffersink,abuffer,abuffersink,scale,transpose,pad,format,aformat,fps,setpts,asetpts,setsar,null,anull,aresample,amerge,amix,apad,atrim,trim,pan,color,anullsrc,sine,concat,volume
)
FFMPEG_OPTS=(
  --arch=x86_64 --target-os=mingw32 --cross-prefix=$HOST- --cc=$HOST-gcc-posix --cxx=$HOST-g++-posix
  --pkg-config=pkg-config --pkg-config-flags=--static
  --enable-static --disable-shared --disable-programs --disable-doc --disable-debug
  --disable-network --disable-autodetect --disable-everything
  --enable-gpl --enable-libx264 --enable-w32threads
  --enable-avcodec --enable-avformat --enable-avfilter --enable-swscale --enable-swresample
  "${FFMPEG_COMPONENTS[@]}"
)
build_ffmpeg() {
  cp -a "$SRC/ffmpeg-$FFMPEG_V/." .
  PKG_CONFIG_PATH="$X264_P/lib/pkgconfig" PKG_CONFIG_LIBDIR="$X264_P/lib/pkgconfig" \
    ./configure --prefix="$1" "${FFMPEG_OPTS[@]}"
  make -j"$JOBS"
  make install
}
# The key carries the x264 build (its keyed prefix), the recipe and the option
# list, so changing any of them rebuilds.
FFMPEG_KEY=$(recipe_key "$X264_P" "$(declare -f build_ffmpeg)" "${FFMPEG_OPTS[@]}")
FFMPEG_P=$CACHE/ffmpeg-$(strip_epoch "$FFMPEG_V")-$FFMPEG_KEY
build_into ffmpeg "$FFMPEG_P" build_ffmpeg

# ---------------------------------------------------------------- OpenSSL
build_openssl() {
  cp -a "$SRC/openssl-$OPENSSL_V/." .
  ./Configure mingw64 no-shared no-tests no-module --cross-compile-prefix=$HOST- \
    --prefix="$1" --libdir=lib
  make -j"$JOBS" build_libs
  make install_dev
}
OPENSSL_P=$CACHE/openssl-$(strip_epoch "$OPENSSL_V")-$(recipe_key "$(declare -f build_openssl)")
build_into openssl "$OPENSSL_P" build_openssl

# ---------------------------------------------------------------- expat
build_expat() {
  cmake -S "$SRC/expat-$EXPAT_V/expat" -B . -DCMAKE_SYSTEM_NAME=Windows \
    -DCMAKE_C_COMPILER=$HOST-gcc-posix -DCMAKE_CXX_COMPILER=$HOST-g++-posix -DCMAKE_RC_COMPILER=$HOST-windres \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$1" -DCMAKE_INSTALL_LIBDIR=lib \
    -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF \
    -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_FUZZERS=OFF -DEXPAT_MSVC_STATIC_CRT=OFF
  # Debian's patches test "#if XML_DTD == 1"; CMake's config header defines it empty.
  sed -i 's/^#define XML_DTD *$/#define XML_DTD 1/; s/^#define XML_NS *$/#define XML_NS 1/' expat_config.h
  cmake --build . -j"$JOBS"
  cmake --install .
}
EXPAT_P=$CACHE/expat-$(strip_epoch "$EXPAT_V")-$(recipe_key "$(declare -f build_expat)")
build_into expat "$EXPAT_P" build_expat

# ---------------------------------------------------------------- for CMake
# The project's CMake reads the chosen prefixes from this file.
cat > "$CACHE/deps.cmake.tmp" <<EOF
# Written by tools/bootstrap.sh
set(LUMOVANE_X264_PREFIX "$X264_P")
set(LUMOVANE_FFMPEG_PREFIX "$FFMPEG_P")
set(LUMOVANE_OPENSSL_PREFIX "$OPENSSL_P")
set(LUMOVANE_EXPAT_PREFIX "$EXPAT_P")
EOF
# Replaced only when it changes: every build tree reconfigures when it does.
if cmp -s "$CACHE/deps.cmake.tmp" "$CACHE/deps.cmake"; then
  rm -f "$CACHE/deps.cmake.tmp"
else
  mv "$CACHE/deps.cmake.tmp" "$CACHE/deps.cmake"
fi
say "dependencies ready ($CACHE/deps.cmake)"

#!/bin/bash
# Sets up this Debian 12 machine (as root) and builds the program into build/dist.
# The build treats every warning of our own code as an error.
#   bash tools/setup.sh [--build-only] [target ...]
# --build-only: the machine is set up already (the test command sets it up
# first, then checks the tree, then builds). Targets: what to build (default:
# everything, the test programs included).
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/lib.sh
if [ "${1:-}" = --build-only ]; then
  shift
else
  lumo_set_up_machine setup
fi
BUILD=${BUILD_DIR:-build}
jobs=${JOBS:-$(nproc)}
# The dependency cache the set-up used (LUMOVANE_DEPS) is the one the build reads.
deps=()
[ -z "${LUMOVANE_DEPS:-}" ] || deps=(-DLUMOVANE_DEPS_DIR="$LUMOVANE_DEPS/x86_64-w64-mingw32")
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release "${deps[@]}"
elif [ ${#deps[@]} -gt 0 ]; then
  cmake -S . -B "$BUILD" "${deps[@]}"
fi
targets=()
if [ $# -gt 0 ]; then
  echo "setup: building only $* in $BUILD with $jobs jobs (JOBS sets the number, BUILD_DIR the folder)"
  targets=(--target "$@")
else
  echo "setup: building the program and every test program in $BUILD with $jobs jobs (JOBS sets the number, BUILD_DIR the folder)"
fi
cmake --build "$BUILD" -j"$jobs" "${targets[@]}"
echo "setup: program folder staged in $BUILD/dist"

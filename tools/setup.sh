#!/bin/bash
# Sets up this Debian 12 machine (as root) and builds the program into build/dist.
# The build treats every warning of our own code as an error.
set -euo pipefail
cd "$(dirname "$0")/.."
# --build-only: the machine is set up already (the test command sets it up
# first, then checks the tree, then builds).
. tools/lib.sh
[ "${1:-}" = --build-only ] || lumo_set_up_machine setup
BUILD=${BUILD_DIR:-build}
# The dependency cache the set-up used (LUMOVANE_DEPS) is the one the build reads.
deps=()
[ -z "${LUMOVANE_DEPS:-}" ] || deps=(-DLUMOVANE_DEPS_DIR="$LUMOVANE_DEPS/x86_64-w64-mingw32")
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release "${deps[@]}"
elif [ ${#deps[@]} -gt 0 ]; then
  cmake -S . -B "$BUILD" "${deps[@]}"
fi
cmake --build "$BUILD" -j"${JOBS:-$(nproc)}"
echo "setup: program folder staged in $BUILD/dist"

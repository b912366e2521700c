#!/bin/bash
# Sets up this Debian 12 machine (as root) and builds the program into build/dist.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" = 0 ]; then
  bash tools/bootstrap.sh
else
  echo "setup: not root; skipping the machine set-up (run 'sudo bash tools/bootstrap.sh' once)" >&2
fi
BUILD=${BUILD_DIR:-build}
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$BUILD" -j"${JOBS:-$(nproc)}"
echo "setup: program folder staged in $BUILD/dist"

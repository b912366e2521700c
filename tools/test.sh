#!/bin/bash
# Sets the machine up (when run as root), checks the tree's conventions, builds
# and runs every test: the Windows test programs run under wine64 in the
# build's own prefix, with a persistent wineserver, and window tests on an Xvfb
# display started here.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build}
. tools/lib.sh

# One test run per build tree at a time: runs share the tree, its wine prefix
# and its wineserver, which each run stops when it ends. Children do not
# inherit the lock, so nothing left running can hold it.
mkdir -p "$BUILD"
exec 8>"$BUILD/.test-run.lock"
flock 8

# The machine first (as root), so that the checks find their tools.
lumo_set_up_machine test

# The tree's conventions are part of the test, checked before the build: files
# that differ from .clang-format, and includes that break the folders'
# layering, fail the run. (The build itself fails on any warning of our code.)
if ! unformatted=$(bash tools/format.sh --check 8>&-); then
  echo "test: these files differ from .clang-format (run bash tools/format.sh):" >&2
  echo "$unformatted" >&2
  exit 1
fi
if ! layering=$(bash tools/check-layering.sh 8>&-); then
  echo "test: these includes break the layering of the folders (see tools/check-layering.sh):" >&2
  echo "$layering" >&2
  exit 1
fi

bash tools/setup.sh --build-only 8>&-

lumo_wine_env "$BUILD"

cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  lumo_stop_xvfb
}
trap cleanup EXIT

# A private X display for the window tests (the run's lock stays with this shell).
lumo_start_xvfb test 8>&- || exit 1

# The first start of a prefix takes a while; do it once, then keep the server up.
# ("wineserver -p" stays in the foreground when it is the server itself.)
tools/wine-run.sh cmd /c exit >/dev/null 2>&1 8>&- || true
wineserver -p >/dev/null 2>&1 8>&- &

ctest --test-dir "$BUILD" --output-on-failure -j"${JOBS:-$(nproc)}" "$@" 8>&-

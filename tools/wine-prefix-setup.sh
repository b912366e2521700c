#!/bin/bash
# Settings of a fresh wine prefix for the window tests (WINEPREFIX is set by the
# caller): Wine draws window frames itself, so destroying a window does not wait
# for a window manager that Xvfb does not have, and Arial is the metric-compatible
# Liberation Sans.
set -e
. "$(dirname "$0")/lib.sh"
"$LUMO_WINE64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
"$LUMO_WINE64" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /t REG_SZ /d 'Liberation Sans' /f >/dev/null 2>&1

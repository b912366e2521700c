#!/bin/bash
# Settings of a fresh wine prefix for the tests (WINEPREFIX is set by the
# caller): Wine draws window frames itself, so destroying a window does not wait
# for a window manager that Xvfb does not have; Arial is the metric-compatible
# Liberation Sans; and no crash debugger is named, so a program that crashes
# ends at once with its exception code (Wine's own winedbg would wait on the
# display with its crash dialog, and a test run would see a timeout instead).
set -e
. "$(dirname "$0")/lib.sh"
"$LUMO_WINE64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
"$LUMO_WINE64" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /t REG_SZ /d 'Liberation Sans' /f >/dev/null 2>&1
"$LUMO_WINE64" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ /d '' /f >/dev/null 2>&1

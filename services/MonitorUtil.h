// Monitors: the primary monitor, the list of monitors and their rectangles.
//
// Result codes: 0 success, -1 a required pointer or handle is NULL, -2 the
// system call failed, -3 the enumeration found no matching monitor. Outputs
// are left alone unless the result is 0.
#pragma once

#include <windows.h>

#include <vector>

#define MONITOR_OK 0
#define MONITOR_ERROR_NULL -1
#define MONITOR_ERROR_SYSTEM -2
#define MONITOR_ERROR_NOT_FOUND -3

// *out must be NULL on entry; it receives the primary monitor.
int GetPrimaryMonitor(HMONITOR* out);
// Clears the list, then lists every monitor in enumeration order.
int EnumAllMonitors(std::vector<HMONITOR>& monitors);

int GetMonitorRect(HMONITOR monitor, RECT* out);
// kept: no caller in this program
int GetMonitorWorkArea(HMONITOR monitor, RECT* out);
// kept: no caller in this program
int QueryMonitorInfo(HMONITOR monitor, MONITORINFOEXW* out);
// *out = 1 for the primary monitor, else 0.
// kept: no caller in this program
int IsPrimaryMonitor(HMONITOR monitor, int* out);

// The monitor of the window, point or rectangle, else the nearest one, else
// the primary monitor.
// kept: no caller in this program
int MonitorFromWindowOrPrimary(HWND window, HMONITOR* out);
// kept: no caller in this program
int MonitorFromPointOrPrimary(POINT point, HMONITOR* out);
// kept: no caller in this program
int MonitorFromRectOrPrimary(const RECT* rect, HMONITOR* out);

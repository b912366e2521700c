/*
 * Answers monitor queries by wrapping GetMonitorInfoW, EnumDisplayMonitors and the MonitorFrom
 * calls, and turns each outcome into one of the MONITOR_ result codes. Every lookup reads a
 * MONITORINFOEXW through one helper. The rectangle, info and primary-flag queries share
 * ReadMonitorInfoFor, which settles the result code before any output is written, so out changes
 * only on MONITOR_OK. The two enumeration callbacks get their output through LPARAM: a HMONITOR
 * slot for the primary search and a vector for the full list. The window, point and rectangle
 * lookups ask for an exact monitor, then the nearest one, then fall back to GetPrimaryMonitor.
 */
#include "services/MonitorUtil.h"

namespace {

// Extended size: the device name comes along.
bool ReadMonitorInfo(HMONITOR monitor, MONITORINFOEXW& info) {
    // Zeroing the struct and setting cbSize to the extended size makes the call fill the device
    // name as well as the MONITORINFO fields.
    ZeroMemory(&info, sizeof info);
    info.cbSize = sizeof info;
    return GetMonitorInfoW(monitor, &info) == 1;
}

BOOL CALLBACK PrimaryMonitorEnumProc(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    MONITORINFOEXW info;
    // A monitor whose info cannot be read makes the callback return FALSE, which stops the
    // enumeration.
    if (!ReadMonitorInfo(monitor, info))
        return FALSE;
    if (info.dwFlags == MONITORINFOF_PRIMARY)
        *(HMONITOR*)data = monitor;
    return TRUE;
}

BOOL CALLBACK MonitorListEnumProc(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    MONITORINFOEXW info;
    // Unlike the primary search, an unreadable monitor is only skipped here, and the enumeration
    // goes on.
    if (ReadMonitorInfo(monitor, info))
        ((std::vector<HMONITOR>*)data)->push_back(monitor);
    return TRUE;
}

// The monitor's info for a caller writing to out: a null monitor or out is
// MONITOR_ERROR_NULL, a monitor the system cannot read MONITOR_ERROR_SYSTEM
// (checked before out).
int ReadMonitorInfoFor(HMONITOR monitor, MONITORINFOEXW& info, const void* out) {
    if (!monitor)
        return MONITOR_ERROR_NULL;
    if (!ReadMonitorInfo(monitor, info))
        return MONITOR_ERROR_SYSTEM;
    return out ? MONITOR_OK : MONITOR_ERROR_NULL;
}

int MonitorRectOf(HMONITOR monitor, RECT* out, bool workArea) {
    MONITORINFOEXW info;
    int result = ReadMonitorInfoFor(monitor, info, out);
    if (result == MONITOR_OK)
        *out = workArea ? info.rcWork : info.rcMonitor;
    return result;
}

// A found monitor, else the primary one.
int FoundOrPrimary(HMONITOR found, HMONITOR* out) {
    if (!found) {
        int result = GetPrimaryMonitor(&found);
        if (result != MONITOR_OK)
            return result;
    }
    *out = found;
    return MONITOR_OK;
}

// The monitor locate(flags) finds itself, else the nearest one, else the primary one.
template <class Locate>
int LocatedOrPrimary(Locate locate, HMONITOR* out) {
    if (!out)
        return MONITOR_ERROR_NULL;
    // MONITOR_DEFAULTTONULL is tried first so that an exact hit wins; a window that lies wholly
    // off every monitor gets NULL here and then the monitor nearest to it.
    HMONITOR found = locate(MONITOR_DEFAULTTONULL);
    if (!found)
        found = locate(MONITOR_DEFAULTTONEAREST);
    return FoundOrPrimary(found, out);
}

}  // namespace

int GetPrimaryMonitor(HMONITOR* out) {
    if (!out)
        return MONITOR_ERROR_NULL;
    // Because *out must be NULL on entry, found stays NULL when no monitor carries the primary
    // flag, and the call returns MONITOR_ERROR_NOT_FOUND.
    HMONITOR found = *out;
    if (EnumDisplayMonitors(nullptr, nullptr, PrimaryMonitorEnumProc, (LPARAM)&found) != 1)
        return MONITOR_ERROR_SYSTEM;
    if (!found)
        return MONITOR_ERROR_NOT_FOUND;
    *out = found;
    return MONITOR_OK;
}

int EnumAllMonitors(std::vector<HMONITOR>& monitors) {
    monitors.clear();
    if (EnumDisplayMonitors(nullptr, nullptr, MonitorListEnumProc, (LPARAM)&monitors) != 1)
        return MONITOR_ERROR_SYSTEM;
    return monitors.empty() ? MONITOR_ERROR_NOT_FOUND : MONITOR_OK;
}

int GetMonitorRect(HMONITOR monitor, RECT* out) { return MonitorRectOf(monitor, out, false); }

int GetMonitorWorkArea(HMONITOR monitor, RECT* out) { return MonitorRectOf(monitor, out, true); }

int QueryMonitorInfo(HMONITOR monitor, MONITORINFOEXW* out) {
    if (!out)
        return MONITOR_ERROR_NULL;
    MONITORINFOEXW info;
    int result = ReadMonitorInfoFor(monitor, info, out);
    if (result == MONITOR_OK)
        *out = info;
    return result;
}

int IsPrimaryMonitor(HMONITOR monitor, int* out) {
    MONITORINFOEXW info;
    int result = ReadMonitorInfoFor(monitor, info, out);
    if (result == MONITOR_OK)
        *out = info.dwFlags == MONITORINFOF_PRIMARY ? 1 : 0;
    return result;
}

int MonitorFromWindowOrPrimary(HWND window, HMONITOR* out) {
    return LocatedOrPrimary([window](DWORD flags) { return MonitorFromWindow(window, flags); }, out);
}

int MonitorFromPointOrPrimary(POINT point, HMONITOR* out) {
    return LocatedOrPrimary([point](DWORD flags) { return MonitorFromPoint(point, flags); }, out);
}

int MonitorFromRectOrPrimary(const RECT* rect, HMONITOR* out) {
    // No rectangle: the primary monitor.
    return LocatedOrPrimary([rect](DWORD flags) { return rect ? MonitorFromRect(rect, flags) : (HMONITOR) nullptr; },
                            out);
}

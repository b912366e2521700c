// Rectangle and point arithmetic over Win32 RECT and POINT (screen pixels).
#pragma once

#include <windows.h>

inline LONG RectWidth(const RECT& r) { return r.right - r.left; }
inline LONG RectHeight(const RECT& r) { return r.bottom - r.top; }
// kept: no caller in this program
inline LONG RectLeft(const RECT& r) { return r.left; }
// kept: no caller in this program
inline LONG RectTop(const RECT& r) { return r.top; }
// The centre, truncated toward zero.
inline LONG RectCenterX(const RECT& r) { return (LONG)(r.left + (r.right - r.left) * 0.5); }
inline LONG RectCenterY(const RECT& r) { return (LONG)(r.top + (r.bottom - r.top) * 0.5); }

inline RECT MakeRectXYWH(LONG x, LONG y, LONG width, LONG height) {
    RECT r = {x, y, x + width, y + height};
    return r;
}

inline RECT EmptyRect() {
    RECT r = {0, 0, 0, 0};
    return r;
}

inline POINT MakePoint(LONG x, LONG y) {
    POINT p = {x, y};
    return p;
}

// kept: no caller in this program
inline POINT ZeroPoint() { return MakePoint(0, 0); }

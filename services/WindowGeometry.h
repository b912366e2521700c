// Sizing and placing top-level windows by their client area.
#pragma once

#include <windows.h>

// The window rectangle (screen) whose client area has the wanted width and
// height, centred on the window's current centre and moved onto the screen's
// positive quarter when it would start above or left of 0. All zeros for a
// NULL or destroyed window. Only the wanted rectangle's size is used.
RECT WindowRectForClientSize(HWND window, const RECT& wantedClient);
// 0, 0, width, height of that window rectangle (each at least 0); all zeros
// for a NULL or destroyed window.
// kept: no caller in this program
RECT WindowSizeForClientSize(HWND window, const RECT& wantedClient);

// SetWindowPos without activating or changing the z-order; FALSE for a window
// that does not exist.
BOOL MoveWindowTo(HWND window, int x, int y);
BOOL ResizeWindowTo(HWND window, int width, int height);
BOOL SetWindowBounds(HWND window, int x, int y, int width, int height);

/*
 * Computes window rectangles for a wanted client size by adding the window's current non-client
 * width and height. It also moves or resizes windows with SetWindowPos, without activating them or
 * changing their z-order.
 */
#include "services/WindowGeometry.h"

#include "services/RectUtil.h"

namespace {

// The window's size for the wanted client size: the wanted size plus the
// window's current non-client width and height.
bool WindowSizeFor(HWND window, const RECT& wantedClient, RECT& windowRect, LONG& width, LONG& height) {
    if (!window || !IsWindow(window))
        return false;
    RECT client;
    if (!GetWindowRect(window, &windowRect) || !GetClientRect(window, &client))
        return false;
    // For example, a wanted client 800 wide, with a window 1016 wide and a client 1000 wide, gives
    // 800 + 1016 - 1000 = 816.
    width = RectWidth(wantedClient) + RectWidth(windowRect) - RectWidth(client);
    height = RectHeight(wantedClient) + RectHeight(windowRect) - RectHeight(client);
    return true;
}

UINT PlaceFlags() { return SWP_NOACTIVATE | SWP_NOZORDER; }

}  // namespace

RECT WindowRectForClientSize(HWND window, const RECT& wantedClient) {
    RECT windowRect;
    LONG width, height;
    if (!WindowSizeFor(window, wantedClient, windowRect, width, height))
        return EmptyRect();
    // Centres the new size on the old centre: a centre of 500 and a width of 816 give left = 500 -
    // 408 = 92.
    LONG left = RectCenterX(windowRect) - (LONG)(width * 0.5);
    LONG top = RectCenterY(windowRect) - (LONG)(height * 0.5);
    // Clamping only shifts the rectangle; its width and height are kept.
    if (top < 0 && height != 0)
        top = 0;
    if (left < 0 && width != 0)
        left = 0;
    return MakeRectXYWH(left, top, width, height);
}

RECT WindowSizeForClientSize(HWND window, const RECT& wantedClient) {
    RECT windowRect;
    LONG width, height;
    if (!WindowSizeFor(window, wantedClient, windowRect, width, height))
        return EmptyRect();
    // A wanted rectangle whose right lies before its left can give a negative size, which is
    // raised to 0 here.
    return MakeRectXYWH(0, 0, width > 0 ? width : 0, height > 0 ? height : 0);
}

BOOL MoveWindowTo(HWND window, int x, int y) {
    if (!IsWindow(window))
        return FALSE;
    return SetWindowPos(window, nullptr, x, y, 0, 0, PlaceFlags() | SWP_NOSIZE);
}

BOOL ResizeWindowTo(HWND window, int width, int height) {
    if (!IsWindow(window))
        return FALSE;
    return SetWindowPos(window, nullptr, 0, 0, width, height, PlaceFlags() | SWP_NOMOVE);
}

BOOL SetWindowBounds(HWND window, int x, int y, int width, int height) {
    if (!IsWindow(window))
        return FALSE;
    return SetWindowPos(window, nullptr, x, y, width, height, PlaceFlags());
}

// CBaseWindowMessage: the 16 hooks through which a CBaseWindow passes on window
// events. CBaseWindow implements them itself; a derived window overrides the
// hooks it cares about. "window" is the window's own handle.
#pragma once

#include <windows.h>

class CBaseWindowMessage {
public:
    virtual ~CBaseWindowMessage() = default;

    virtual void OnWindowClose(HWND window) {}
    virtual void OnWindowDestroy(HWND window) {}
    // WM_CLOSE destroys the window only when this returns 1.
    virtual int CanCloseWindow(HWND window) { return 1; }
    // Fills the creation rectangle and returns 1, or returns 0 to keep the caller's.
    virtual int GetInitialRect(RECT* rect) { return 0; }
    virtual void OnWindowCreate(HWND window, CREATESTRUCTW* create) {}
    // Called between BeginPaint and EndPaint with the paint DC.
    virtual void OnWindowPaint(HWND window, HDC dc) {}
    virtual void OnWindowMoving(HWND window, UINT edge, RECT* rect) {}
    // x, y: the client area's new position.
    virtual void OnWindowMove(HWND window, int x, int y) {}
    // The rectangle being dragged; changing it changes the window's new size.
    virtual void OnWindowSizing(HWND window, UINT edge, RECT* rect) {}
    // The new client size (the size type is not passed on).
    virtual void OnWindowSize(HWND window, int width, int height) {}
    virtual void OnWindowDisplayChange(HWND window, UINT bitsPerPixel, int width, int height) {}
    virtual void OnWindowSetFocus(HWND window, HWND self, HWND losingFocus) {}
    virtual void OnWindowKillFocus(HWND window, HWND self, HWND gettingFocus) {}
    virtual void OnWindowActivate(HWND window, UINT state, BOOL minimized, HWND other) {}
    virtual void OnWindowEnable(HWND window, BOOL enabled) {}
    virtual void OnWindowShow(HWND window, BOOL show, UINT status) {}
};

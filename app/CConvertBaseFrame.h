// CConvertBaseFrame: the CBaseWindow that the converter's main window derives
// from. It gives the window its large icon (131), creates it on the primary
// monitor and makes it an always-on-top window whose client area has the size
// of the rectangle given to CreateWithRect:
//
//   RECT r = {0, 0, 820, 432};
//   if (!frame.CreateOnMonitor(&r)) ...;   // topmost, client 820 x 432
#pragma once

#include <windows.h>

#include "winui/CBaseWindow.h"

class CConvertBaseFrame : public CBaseWindow {
public:
    CConvertBaseFrame();

    // 1 when the window exists (already, or made now with the rectangle's size as
    // its client size), else 0. A null rectangle keeps the initial window size.
    virtual int CreateWithRect(RECT* rect);
    // CreateWithRect; the monitor plays no further part.
    virtual int CreateOnMonitorRect(RECT* rect, HMONITOR monitor);
    // CreateOnMonitorRect on the primary monitor; 0 without one.
    virtual int CreateOnMonitor(RECT* rect);
    // Resizes the client area around the window's centre (no activation, same z-order).
    // kept: no caller in this program
    virtual BOOL SetClientSize(int width, int height);

    // On WM_CREATE: big icon, topmost, client size of the creation rectangle.
    void OnWindowCreate(HWND window, CREATESTRUCTW* create) override;

protected:
    HICON m_icon = nullptr;  // shared resource icon, not destroyed
    RECT m_createRect = {};  // only its width and height are used
};

// A plain top-level window to hold the controls under test, and queue pumping.
#pragma once

#include <windows.h>

#include "winui/CWindowImpl.h"

namespace apptest {

class CHostWindow
    : public CWindowImpl<CHostWindow, CWindow, CWinTraits<WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, WS_EX_TOPMOST>> {
public:
    WINUI_DECLARE_WND_CLASS_EX(L"AppTestHost", 0, COLOR_BTNFACE + 1)
};

inline void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

}  // namespace apptest

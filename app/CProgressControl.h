// The export progress bar: CProgressBaseT wraps a progress-bar handle with the
// two calls the main window makes; CProgressControl is the window class
// "ZDProgressControl", a superclass of the common control "msctls_progress32"
// with no message handling of its own.
//
//   progress.Create(parent, &rect, nullptr, 0x52000000, WS_EX_CONTROLPARENT);
//   progress.SetRange(0, 100);  progress.SetPos(percent);
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "winui/CWindowImpl.h"

template <class TBase>
class CProgressBaseT : public TBase {
public:
    CProgressBaseT(HWND hWnd = nullptr) : TBase(hWnd) {}
    virtual ~CProgressBaseT() = default;

    // PBM_SETRANGE with lower and upper packed into lParam.
    void SetRange(short lower, short upper) { this->SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lower, upper)); }
    // PBM_SETPOS; the control keeps the position inside its range.
    void SetPos(int position) { this->SendMessage(PBM_SETPOS, WPARAM(position), 0); }
};

class CProgressControl : public CWindowImpl<CProgressControl, CProgressBaseT<CWindow>, CWinTraits<0x56000000, 0>> {
public:
    WINUI_DECLARE_WND_SUPERCLASS(L"ZDProgressControl", PROGRESS_CLASSW)

    // Makes sure the common control's class exists, then creates the bar.
    HWND Create(HWND parent, const RECT* rect = nullptr, LPCWSTR name = nullptr, DWORD style = 0, DWORD exStyle = 0,
                HMENU menuOrId = nullptr, LPVOID param = nullptr);
};

// CEdit: CWindow with the calls of an EDIT control (non-owning, like CWindow).
// Edit-control window classes build on it: CWindowImpl<CMyEdit, CEdit, ...>.
#pragma once

#include <windows.h>

#include "winui/CWindow.h"

class CEdit : public CWindow {
public:
    CEdit(HWND hWnd = nullptr) : CWindow(hWnd) {}

    void SetSel(int start, int end, BOOL noScroll = FALSE) {
        SendMessage(EM_SETSEL, WPARAM(start), LPARAM(end));
        if (!noScroll)
            SendMessage(EM_SCROLLCARET);
    }
    // The selection's first and one-past-last character.
    void GetSel(int& start, int& end) const {
        DWORD s = 0, e = 0;
        SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
        start = int(s);
        end = int(e);
    }
};

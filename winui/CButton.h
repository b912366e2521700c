// CButton: CWindow with the calls of a BUTTON control: the state of a check
// box (non-owning, like CWindow).
#pragma once

#include <windows.h>

#include "winui/CWindow.h"

class CButton : public CWindow {
public:
    CButton(HWND hWnd = nullptr) : CWindow(hWnd) {}

    // BST_CHECKED, BST_UNCHECKED or BST_INDETERMINATE.
    int GetCheck() const { return int(SendMessage(BM_GETCHECK)); }
    void SetCheck(int state) { SendMessage(BM_SETCHECK, WPARAM(state)); }
};

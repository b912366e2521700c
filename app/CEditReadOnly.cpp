/*
 * Lets the user only select, scroll and copy: each message not passed on with bHandled FALSE is
 * consumed with result 0.
 */
#include "app/CEditReadOnly.h"

LRESULT CEditReadOnly::OnChar(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
    if (wParam == 0x03 || wParam == 0x01)
        bHandled = FALSE;  // Ctrl+C copies, Ctrl+A selects
    return 0;
}

LRESULT CEditReadOnly::OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
    bool shift = ::GetKeyState(VK_SHIFT) < 0, control = ::GetKeyState(VK_CONTROL) < 0;
    // Delete is swallowed with or without Shift.
    if (wParam == VK_RIGHT || wParam == VK_DELETE)
        return 0;
    // Ctrl+Insert copies, so it is let through.
    if (wParam == VK_INSERT && shift && !control)
        return 0;
    bHandled = FALSE;
    return 0;
}

LRESULT CEditReadOnly::OnSetText(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = FALSE;
    return 0;
}

LRESULT CEditReadOnly::OnPaste(UINT, WPARAM, LPARAM, BOOL&) { return 0; }

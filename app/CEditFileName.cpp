/*
 * Keeps the nine refused file-name characters out of the edit field. OnChar drops typed ones
 * before the edit sees them. The paste, undo, replace-selection, drop and key handlers let the
 * edit act first, then CleanText rewrites each refused character as '_'.
 */
#include "app/CEditFileName.h"

#include <string>

bool CEditFileName::IsInvalidFileNameChar(wchar_t ch) {
    static const wchar_t kRefused[9] = {L'\\', L'/', L':', L'*', L'?', L'"', L'<', L'>', L'|'};
    for (wchar_t refused : kRefused) {
        if (ch == refused)
            return true;
    }
    return false;
}

void CEditFileName::CleanText() {
    std::wstring text = GetWindowText();
    bool changed = false;
    for (wchar_t& ch : text) {
        if (IsInvalidFileNameChar(ch)) {
            // Each character is replaced one for one, so the text keeps its length and the saved
            // selection positions stay valid.
            ch = L'_';
            changed = true;
        }
    }
    if (!changed)
        return;
    int start = 0, end = 0;
    GetSel(start, end);
    ::SendMessageW(m_hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SetSel(start, end);
}

LRESULT CEditFileName::OnChar(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&) {
    // A value above 0xFFFF is never refused; a refused character is dropped by returning 0 without
    // calling the default procedure.
    if (wParam <= 0xFFFF && IsInvalidFileNameChar(wchar_t(wParam)))
        return 0;
    LRESULT result = DefWindowProc(uMsg, wParam, lParam);
    CleanText();  // a control character may have pasted (Ctrl+V)
    return result;
}

LRESULT CEditFileName::OnKeyDown(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&) {
    if (wParam == VK_RIGHT)
        return 0;
    LRESULT result = DefWindowProc(uMsg, wParam, lParam);
    CleanText();  // Shift+Insert pastes inside the edit's own key handling
    return result;
}

LRESULT CEditFileName::OnSetText(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = FALSE;
    return 0;
}

LRESULT CEditFileName::OnPaste(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
    return OnDefaultThenClean(uMsg, wParam, lParam, bHandled);
}

LRESULT CEditFileName::OnDefaultThenClean(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&) {
    LRESULT result = DefWindowProc(uMsg, wParam, lParam);
    CleanText();
    return result;
}

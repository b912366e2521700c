// CEditReadOnly: an EDIT superclass ("WTL_EditReadOnly") whose text only the
// program sets (WM_SETTEXT). The user can select, scroll and copy (WM_COPY,
// Ctrl+C, Ctrl+Insert) but nothing typed, pasted, cut, cleared, deleted or
// undone reaches the text. The Right Arrow key is swallowed as well.
#pragma once

#include <windows.h>

#include "winui/CEdit.h"
#include "winui/CWindowImpl.h"

class CEditReadOnly : public CWindowImpl<CEditReadOnly, CEdit, CWinTraits<0x56000000, 0>> {
public:
    WINUI_DECLARE_WND_SUPERCLASS(L"WTL_EditReadOnly", L"EDIT")

    explicit CEditReadOnly(HWND hWnd = nullptr) { m_hWnd = hWnd; }

    WINUI_BEGIN_MSG_MAP(CEditReadOnly)
    WINUI_MESSAGE_HANDLER(WM_CHAR, OnChar)
    WINUI_MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
    WINUI_MESSAGE_HANDLER(WM_SETTEXT, OnSetText)
    WINUI_MESSAGE_HANDLER(WM_PASTE, OnPaste)
    WINUI_MESSAGE_SWALLOW(WM_IME_CHAR)
    WINUI_MESSAGE_SWALLOW(WM_CUT)
    WINUI_MESSAGE_SWALLOW(WM_CLEAR)
    WINUI_MESSAGE_SWALLOW(WM_UNDO)
    WINUI_MESSAGE_SWALLOW(EM_UNDO)
    WINUI_MESSAGE_SWALLOW(WM_DROPFILES)
    WINUI_END_MSG_MAP()

private:
    // Every character but the copy and select-all controls (Ctrl+C, Ctrl+A): result 0.
    LRESULT OnChar(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    // Right Arrow, Delete (Shift+Delete cuts) and Shift+Insert (pastes) are swallowed.
    LRESULT OnKeyDown(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    // The program's text goes through.
    LRESULT OnSetText(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnPaste(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
};

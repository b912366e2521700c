// CEditFileName: an EDIT superclass ("WTL_EditFileName") for a file name. The
// nine characters \ / : * ? " < > | are refused: typed ones are dropped, and
// after anything else that can put text in (WM_PASTE, Ctrl+V, Shift+Insert and
// other keys, IME characters, undo, EM_REPLACESEL) each refused character in
// the field becomes '_'. The program's WM_SETTEXT goes through unchanged. The
// Right Arrow key is swallowed.
#pragma once

#include <windows.h>

#include "winui/CEdit.h"
#include "winui/CWindowImpl.h"

class CEditFileName : public CWindowImpl<CEditFileName, CEdit, CWinTraits<0x56000000, 0>> {
public:
    WINUI_DECLARE_WND_SUPERCLASS(L"WTL_EditFileName", L"EDIT")

    explicit CEditFileName(HWND hWnd = nullptr) { m_hWnd = hWnd; }

    WINUI_BEGIN_MSG_MAP(CEditFileName)
    WINUI_MESSAGE_HANDLER(WM_CHAR, OnChar)
    WINUI_MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
    WINUI_MESSAGE_HANDLER(WM_SETTEXT, OnSetText)
    WINUI_MESSAGE_HANDLER(WM_PASTE, OnPaste)
    WINUI_MESSAGE_HANDLER(WM_IME_CHAR, OnChar)
    WINUI_MESSAGE_HANDLER(WM_UNDO, OnDefaultThenClean)
    WINUI_MESSAGE_HANDLER(EM_UNDO, OnDefaultThenClean)
    WINUI_MESSAGE_HANDLER(EM_REPLACESEL, OnDefaultThenClean)
    WINUI_MESSAGE_HANDLER(WM_DROPFILES, OnDefaultThenClean)
    WINUI_END_MSG_MAP()

    // True for the nine characters a Windows file name cannot hold.
    static bool IsInvalidFileNameChar(wchar_t ch);

private:
    LRESULT OnChar(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnKeyDown(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnSetText(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    // The edit pastes, then the field is cleaned; the paste's result is returned.
    LRESULT OnPaste(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnDefaultThenClean(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    // Replaces every refused character of the text by '_', keeping the selection.
    void CleanText();
};

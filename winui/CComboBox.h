// CComboBox: CWindow with the calls of a COMBOBOX control: its item list and
// its selection (non-owning, like CWindow). Indexes count from 0; CB_ERR (-1)
// stands for no item.
#pragma once

#include <windows.h>

#include <cwchar>
#include <string>

#include "winui/CWindow.h"

class CComboBox : public CWindow {
public:
    CComboBox(HWND hWnd = nullptr) : CWindow(hWnd) {}

    int GetCount() const { return int(SendMessage(CB_GETCOUNT)); }
    // The new item's index (in a sorted list, its place), or CB_ERR.
    int AddString(LPCWSTR text) { return int(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
    // The number of items left, or CB_ERR for an index outside the list.
    int DeleteString(int index) { return int(SendMessage(CB_DELETESTRING, WPARAM(index))); }
    // Deletes the first item until none is left.
    void DeleteAllStrings() {
        while (GetCount() > 0)
            DeleteString(0);
    }

    // The height of the list's rows (index 0 and up) or, for -1, of the selection field.
    int GetItemHeight(int index) const { return int(SendMessage(CB_GETITEMHEIGHT, WPARAM(index))); }

    int GetCurSel() const { return int(SendMessage(CB_GETCURSEL)); }
    // Selects the item (CB_ERR: none); the index, or CB_ERR.
    int SetCurSel(int index) { return int(SendMessage(CB_SETCURSEL, WPARAM(index))); }
    // The length of the item's text, or CB_ERR for an index outside the list.
    int GetLBTextLen(int index) const { return int(SendMessage(CB_GETLBTEXTLEN, WPARAM(index))); }
    // The item's text; empty for an index outside the list.
    std::wstring GetLBText(int index) const {
        int length = index < 0 ? CB_ERR : GetLBTextLen(index);
        if (length <= 0)
            return std::wstring();
        std::wstring text(size_t(length) + 1, L'\0');
        SendMessage(CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(&text[0]));
        text.resize(wcslen(text.c_str()));
        return text;
    }
};

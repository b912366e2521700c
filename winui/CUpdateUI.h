// The update-UI table of a frame: controls are registered as child window
// containers; nothing is updated from it and its message map handles nothing.
// It is not a CMessageMap of its own: a frame chains it explicitly.
#pragma once

#include <windows.h>

#include <vector>

template <class T>
class CUpdateUI {
public:
    BOOL UIAddChildWindowContainer(HWND hWnd) {
        if (hWnd == nullptr)
            return FALSE;
        m_containers.push_back(hWnd);
        return TRUE;
    }

    BOOL ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&, DWORD = 0) { return FALSE; }

private:
    std::vector<HWND> m_containers;
};

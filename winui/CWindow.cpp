/*
 * Implements the CWindow members that need more than one API call: reading the whole window text,
 * swapping style bits with an optional frame refresh, and placing a window centred over another
 * window or over its monitor's work area.
 */
#include "winui/CWindow.h"

BOOL CWindow::DestroyWindow() { return ::DestroyWindow(m_hWnd); }

std::wstring CWindow::GetWindowText() const {
    // The length is only an upper bound. The buffer of n + 1 leaves room for the terminator
    // GetWindowTextW writes, and the string is then cut to the count actually copied.
    int n = ::GetWindowTextLengthW(m_hWnd);
    if (n <= 0)
        return std::wstring();
    std::wstring text(size_t(n) + 1, L'\0');
    int got = ::GetWindowTextW(m_hWnd, &text[0], n + 1);
    text.resize(got > 0 ? size_t(got) : 0);
    return text;
}

static BOOL ChangeLong(HWND hWnd, int index, DWORD remove, DWORD add, UINT flags) {
    DWORD old = DWORD(::GetWindowLongPtrW(hWnd, index));
    // Bits that are in both remove and add end up set, since add is applied last. When nothing
    // changes there is no write and no SetWindowPos, and FALSE is returned.
    DWORD now = (old & ~remove) | add;
    if (now == old)
        return FALSE;
    ::SetWindowLongPtrW(hWnd, index, LONG_PTR(now));
    if (flags != 0)
        ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

BOOL CWindow::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
    return ChangeLong(m_hWnd, GWL_STYLE, remove, add, flags);
}

BOOL CWindow::CenterWindow(HWND hWndCenter) {
    if (!::IsWindow(m_hWnd))
        return FALSE;
    DWORD style = GetStyle();
    bool child = (style & WS_CHILD) != 0;
    if (hWndCenter == nullptr)
        hWndCenter = child ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);

    RECT dlg;
    ::GetWindowRect(m_hWnd, &dlg);
    RECT area, center;
    if (!child) {
        if (hWndCenter != nullptr && (!::IsWindowVisible(hWndCenter) || ::IsIconic(hWndCenter)))
            hWndCenter = nullptr;
        // With no usable target window, the window's own nearest monitor supplies both the
        // clamping area and the centre.
        HMONITOR monitor = ::MonitorFromWindow(hWndCenter ? hWndCenter : m_hWnd, MONITOR_DEFAULTTONEAREST);
        MONITORINFO info = {};
        info.cbSize = sizeof(info);
        if (!::GetMonitorInfoW(monitor, &info))
            return FALSE;
        area = info.rcWork;
        if (hWndCenter != nullptr)
            ::GetWindowRect(hWndCenter, &center);
        else
            center = area;
    } else {
        HWND parent = ::GetParent(m_hWnd);
        if (parent == nullptr)
            return FALSE;
        ::GetClientRect(parent, &area);
        if (hWndCenter == nullptr)
            hWndCenter = parent;
        ::GetClientRect(hWndCenter, &center);
        ::MapWindowPoints(hWndCenter, parent, reinterpret_cast<POINT*>(&center), 2);
    }

    int width = dlg.right - dlg.left, height = dlg.bottom - dlg.top;
    // For example, a 300 by 200 window over {0,0,800,600} gets x = 400 - 150 = 250 and y = 300 -
    // 100 = 200. If area.right were 1000 and x were 900, x would become 700.
    int x = (center.left + center.right) / 2 - width / 2;
    int y = (center.top + center.bottom) / 2 - height / 2;
    if (x + width > area.right)
        x = area.right - width;
    if (x < area.left)
        x = area.left;
    if (y + height > area.bottom)
        y = area.bottom - height;
    if (y < area.top)
        y = area.top;
    return ::SetWindowPos(m_hWnd, nullptr, x, y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

/*
 * Creates the frame window with a remembered rectangle, and on creation gives it its large icon,
 * makes it topmost and sizes it so that its client area matches that rectangle. CreateOnMonitor
 * finds the primary monitor and hands over to CreateOnMonitorRect, which calls CreateWithRect;
 * that stores the rectangle before CreateEx so that OnWindowCreate can read it during WM_CREATE.
 */
#include "app/CConvertBaseFrame.h"

#include "app/resource.h"
#include "services/MonitorUtil.h"
#include "services/WindowGeometry.h"
#include "winui/CAppModule.h"

CConvertBaseFrame::CConvertBaseFrame() {
    m_icon = ::LoadIconW(_Module.GetResourceInstance(), MAKEINTRESOURCEW(IDI_FRAME_LARGE));
}

int CConvertBaseFrame::CreateWithRect(RECT* rect) {
    if (IsWindow())
        return 1;
    // Stored before CreateEx because OnWindowCreate reads it inside that call; a null rectangle
    // becomes all zeros.
    m_createRect = rect ? *rect : RECT{};
    return CreateEx(nullptr, nullptr, 0, 0, nullptr) != nullptr ? 1 : 0;
}

int CConvertBaseFrame::CreateOnMonitorRect(RECT* rect, HMONITOR) {
    if (CreateWithRect(rect) != 1)
        return 0;
    return IsWindow() ? 1 : 0;
}

int CConvertBaseFrame::CreateOnMonitor(RECT* rect) {
    HMONITOR primary = nullptr;
    if (GetPrimaryMonitor(&primary) != MONITOR_OK || primary == nullptr)
        return 0;
    return CreateOnMonitorRect(rect, primary);
}

BOOL CConvertBaseFrame::SetClientSize(int width, int height) {
    RECT r = WindowRectForClientSize(m_hWnd, RECT{0, 0, width, height});
    return SetWindowPos(nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE | SWP_NOZORDER);
}

void CConvertBaseFrame::OnWindowCreate(HWND window, CREATESTRUCTW*) {
    CWindow(window).SetIcon(m_icon, TRUE);
    // A width or height of zero or less, as after a null rectangle, makes the window topmost
    // without moving or resizing it.
    if (m_createRect.right - m_createRect.left <= 0 || m_createRect.bottom - m_createRect.top <= 0) {
        ::SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
        return;
    }
    // For example, {0, 0, 820, 432} gives the window rectangle whose client area is 820 x 432.
    RECT r = WindowRectForClientSize(window, m_createRect);
    ::SetWindowPos(window, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE);
}

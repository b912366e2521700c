/*
 * Moves a child view between its owner's normal host and full-screen host, and relays the view's
 * window messages to the owner. RouteMessage unpacks wParam and lParam and passes each message to
 * a forwarder, which calls the owner only when one is set. EnterFullScreen and LeaveFullScreen
 * reparent the view and keep the fullScreenMode of the owner and companion in step. They then size
 * the host and the view and swap which host is shown. The timer wrappers keep each running timer's
 * SetTimer id in timerIds, so a second start or a second stop does nothing.
 */
#include "services/FullScreenView.h"

#include "services/MonitorUtil.h"
#include "services/RectUtil.h"
#include "services/WindowGeometry.h"
#include "services/ZDSettings.h"

namespace {

// Periods are in milliseconds, indexed by timer id minus 101; for example, timer 104 uses index 3,
// which is 3000 ms.
const UINT kTimerPeriods[] = {500, 1000, 500, 3000, 1000};  // timers 101 to 105

bool IsLiveWindow(HWND window) { return window && IsWindow(window); }

RECT WindowRectOf(HWND window) {
    RECT r = {};
    GetWindowRect(window, &r);
    return r;
}

// The view goes into host; the owner and its companion take the mode.
void MoveViewToHost(HWND view, HWND host, CFullScreenOwner* owner, int mode) {
    ::SetParent(view, host);
    // Mode 1 marks the view in the full-screen host and mode 0 in the normal host;
    // ToggleFullScreen reads it to choose the direction.
    owner->fullScreenMode = mode;
    if (owner->companion)
        owner->companion->fullScreenMode = mode;
}

}  // namespace

CFullScreenView::CFullScreenView(CFullScreenOwner* viewOwner) : owner(viewOwner) {}

// Destroys the window only while it still exists, so a view whose window is already gone is left
// alone.
CFullScreenView::~CFullScreenView() {
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

void CFullScreenView::MoveTo(int x, int y) {
    if (m_hWnd)
        MoveWindowTo(m_hWnd, x, y);
}

void CFullScreenView::ResizeTo(int width, int height) {
    if (m_hWnd)
        ResizeWindowTo(m_hWnd, width, height);
}

void CFullScreenView::SetBounds(int x, int y, int width, int height) {
    if (m_hWnd)
        SetWindowBounds(m_hWnd, x, y, width, height);
}

void CFullScreenView::StartTimer(UINT_PTR timer, UINT period) {
    // Timers 101 to 105 map to slots 0 to 4; the id kept there stops a running timer from being
    // set again.
    UINT_PTR& id = timerIds[timer - kTimerFirst];
    if (m_hWnd && id == 0)
        id = ::SetTimer(m_hWnd, timer, period, nullptr);
}

void CFullScreenView::StopTimer(UINT_PTR timer) {
    UINT_PTR& id = timerIds[timer - kTimerFirst];
    if (m_hWnd && id != 0) {
        UINT_PTR running = id;
        id = 0;
        ::KillTimer(m_hWnd, running);
    }
}

UINT_PTR CFullScreenView::TimerId(UINT_PTR timer) const {
    // Ids outside 101 to 105 give 0, as for a stopped timer, instead of indexing past the array.
    if (timer < kTimerFirst || timer > kTimerLast)
        return 0;
    return timerIds[timer - kTimerFirst];
}

void CFullScreenView::StartTimer101() { StartTimer(101, kTimerPeriods[0]); }
void CFullScreenView::StartTimer102() { StartTimer(102, kTimerPeriods[1]); }
void CFullScreenView::StartTimer103() { StartTimer(103, kTimerPeriods[2]); }
void CFullScreenView::StartTimer104() { StartTimer(104, kTimerPeriods[3]); }
void CFullScreenView::StartTimer105() { StartTimer(105, kTimerPeriods[4]); }
void CFullScreenView::StopTimer101() { StopTimer(101); }
void CFullScreenView::StopTimer102() { StopTimer(102); }
void CFullScreenView::StopTimer103() { StopTimer(103); }
void CFullScreenView::StopTimer104() { StopTimer(104); }
void CFullScreenView::StopTimer105() { StopTimer(105); }

void CFullScreenView::OnCommand(UINT notifyCode, UINT id, HWND control) {
    if (!owner)
        return;
    commandFlag = 0;
    owner->OnCommand(notifyCode, id, control);
}

void CFullScreenView::ForwardKeyDown(UINT key, UINT repeat, UINT flags) {
    if (owner)
        owner->OnKeyDown(key, repeat, flags);
}

void CFullScreenView::ForwardKeyDown2(UINT key, UINT repeat, UINT flags) { ForwardKeyDown(key, repeat, flags); }

void CFullScreenView::ForwardKeyUp(UINT key, UINT repeat, UINT flags) {
    if (owner)
        owner->OnKeyUp(key, repeat, flags);
}

void CFullScreenView::ForwardHScroll(UINT code, UINT position, HWND scrollBar) {
    if (owner)
        owner->OnHScroll(code, position, scrollBar);
}

void CFullScreenView::ForwardVScroll(UINT code, UINT position, HWND scrollBar) {
    if (owner)
        owner->OnVScroll(code, position, scrollBar);
}

void CFullScreenView::ForwardTimer(UINT_PTR id) {
    if (owner)
        owner->OnTimer(id);
}

void CFullScreenView::ForwardViewEvent(UINT, int, int) {
    if (owner)
        owner->OnViewEvent(this);
}

void CFullScreenView::ForwardViewEvent2(int x, int y) { ForwardViewEvent(0, x, y); }

LRESULT CFullScreenView::ForwardMessageA(UINT, WPARAM, LPARAM, BOOL&) {
    if (owner)
        owner->OnViewMessageA(0);
    return 0;
}

LRESULT CFullScreenView::ForwardMessageB(UINT, WPARAM, LPARAM, BOOL&) {
    if (owner)
        owner->OnViewMessageB(0);
    return 0;
}

void CFullScreenView::ForwardWindowNotify(UINT, int, int) {
    if (owner)
        NotifyWindow(m_hWnd);
}

LRESULT CFullScreenView::RouteMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) {
    // The words are split once for every message; x and y go through short because client
    // coordinates can be negative, so a low word of 0xFFF6 gives -10.
    UINT low = LOWORD(wParam);
    UINT high = HIWORD(wParam);
    int x = (short)LOWORD(lParam);
    int y = (short)HIWORD(lParam);
    switch (message) {
    case WM_COMMAND: OnCommand(high, low, (HWND)lParam); break;
    case WM_KEYDOWN: ForwardKeyDown((UINT)wParam, LOWORD(lParam), HIWORD(lParam)); break;
    case WM_SYSKEYDOWN:
        ForwardKeyDown2((UINT)wParam, LOWORD(lParam), HIWORD(lParam));
        // System keys keep their default processing (Alt+F4, menus).
        handled = FALSE;
        break;
    case WM_KEYUP: ForwardKeyUp((UINT)wParam, LOWORD(lParam), HIWORD(lParam)); break;
    case WM_HSCROLL: ForwardHScroll(low, high, (HWND)lParam); break;
    case WM_VSCROLL: ForwardVScroll(low, high, (HWND)lParam); break;
    case WM_TIMER: ForwardTimer((UINT_PTR)wParam); break;
    case WM_LBUTTONDOWN: ForwardViewEvent((UINT)wParam, x, y); break;
    case WM_LBUTTONDBLCLK: ForwardViewEvent2(x, y); break;
    case WM_SIZE: ForwardWindowNotify((UINT)wParam, x, y); break;
    }
    return 0;
}

void CFullScreenView::ToggleFullScreen(int) {
    if (!owner)
        return;
    // The normal host is stored in hostWindow; without a live one the toggle does nothing, and the
    // owner is not notified.
    hostWindow = owner->GetNormalHostWindow();
    if (!IsLiveWindow(hostWindow))
        return;
    // A mode other than 0 or 1 changes nothing, but the owner is still notified.
    if (owner->fullScreenMode == 0)
        EnterFullScreen(0);
    else if (owner->fullScreenMode == 1)
        LeaveFullScreen(0);
    owner->OnFullScreenToggled(0);
}

int CFullScreenView::GetFullScreenRect(RECT* out) {
    if (!out)
        return 0;
    HMONITOR primary = nullptr;
    GetPrimaryMonitor(&primary);
    HMONITOR monitor = primary;
    // For example, a saved rectangle from 2000,100 to 2800,700 has its centre at 2400,400, which
    // picks a second monitor placed right of a 1920-pixel-wide primary.
    if (owner) {
        const RECT& saved = owner->savedWindowRect;
        POINT centre = {RectCenterX(saved), RectCenterY(saved)};
        monitor = MonitorFromPoint(centre, MONITOR_DEFAULTTONULL);
        if (!monitor)
            monitor = primary;
    }
    RECT r;
    // When the chosen monitor's rectangle cannot be read, the primary is tried, and only after
    // that the saved rectangle itself.
    if ((monitor && GetMonitorRect(monitor, &r) == MONITOR_OK) ||
        (primary && GetMonitorRect(primary, &r) == MONITOR_OK)) {
        *out = r;
        return 1;
    }
    if (!owner)
        return 0;
    *out = owner->savedWindowRect;
    return 1;
}

int CFullScreenView::EnterFullScreen(int argument) {
    if (!owner)
        return 0;
    HWND normal = owner->GetNormalHostWindow();
    HWND full = owner->GetFullScreenHostWindow();
    // Entering needs only a live full-screen host; a dead normal host just skips the hiding below.
    if (!IsLiveWindow(full))
        return 0;
    RECT target = {};
    GetFullScreenRect(&target);
    // After the target: the target uses the rectangle saved at the previous entry.
    if (owner->m_hWnd)
        owner->savedWindowRect = WindowRectOf(owner->m_hWnd);

    // Reparenting comes before the sizing, so the view's coordinates below are relative to the
    // full-screen host.
    MoveViewToHost(m_hWnd, full, owner, 1);
    ::MoveWindow(full, target.left, target.top, RectWidth(target), RectHeight(target), TRUE);
    // The view fills the host's client area; the host's screen position would
    // push a child off a monitor that does not start at 0, 0.
    RECT host = {};
    ::GetClientRect(full, &host);
    ::MoveWindow(m_hWnd, host.left, host.top, RectWidth(host), RectHeight(host), TRUE);
    OnEnteredFullScreen(argument);
    if (IsLiveWindow(normal))
        ::ShowWindow(normal, SW_HIDE);
    ::ShowWindow(full, SW_SHOW);
    ::SetWindowPos(full, HWND_TOPMOST, target.left, target.top, RectWidth(target), RectHeight(target), SWP_SHOWWINDOW);
    ::SetFocus(full);
    ::ShowCursor(TRUE);
    return 1;
}

int CFullScreenView::LeaveFullScreen(int argument) {
    if (!owner)
        return 0;
    HWND normal = owner->GetNormalHostWindow();
    HWND full = owner->GetFullScreenHostWindow();
    // Leaving needs only a live normal host; the full-screen host is hidden only while it still
    // exists.
    if (!IsLiveWindow(normal))
        return 0;

    MoveViewToHost(m_hWnd, normal, owner, 0);
    // The normal host keeps its own rectangle; the same r is set again here and again when the
    // host is shown below.
    RECT r = WindowRectOf(normal);
    ::SetWindowPos(normal, nullptr, r.left, r.top, RectWidth(r), RectHeight(r), SWP_NOZORDER);
    RECT c = {};
    ::GetClientRect(normal, &c);
    ::SetWindowPos(m_hWnd, nullptr, c.left, c.top, RectWidth(c), RectHeight(c), SWP_NOZORDER);
    OnLeftFullScreen(argument);
    if (IsLiveWindow(full))
        ::ShowWindow(full, SW_HIDE);
    ::ShowWindow(normal, SW_SHOW);
    // The setting is read at every leave, so a changed AlwaysOnTop takes effect the next time the
    // view leaves full screen.
    HWND order = ZDSettings::Shared()->AlwaysOnTop() ? HWND_TOPMOST : HWND_NOTOPMOST;
    ::SetWindowPos(normal, order, r.left, r.top, RectWidth(r), RectHeight(r), SWP_SHOWWINDOW);
    ::SetFocus(normal);
    ::ShowCursor(TRUE);
    return 1;
}

/*
 * A frame window base that turns raw messages into named handlers, which hand them to the
 * OnWindow* hooks with the window's handle first. The constructor fills the shared window class
 * only while its atom is zero, under the registration lock. ProcessWindowMessage scopes the
 * handled flag; DispatchWindowMessage cracks the parameters and passes a message to the frame
 * base, then CUpdateUI, when it is unknown or its handler cleared the flag. OnCreate joins the
 * thread's loop registered in _Module, and OnDestroy leaves it and posts WM_QUIT. The destructor
 * waits until the window is gone.
 */
#include "winui/CBaseWindow.h"

#include <windowsx.h>

#include "winui/CAppModule.h"
#include "winui/ScopedGdi.h"

CBaseWindow::CBaseWindow() {
    CFrameWndClassInfo& info = GetWndClassInfo();
    ZDMyMutexLocker lock(CWndClassInfo::RegistrationLock());
    // The class info is shared by every instance, so its styles, icons and black background are
    // set only before the class has an atom, and never changed once it is registered.
    if (info.atom == 0) {
        HINSTANCE resources = _Module.GetResourceInstance();
        info.wc.style |= CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
        info.wc.hIcon = ::LoadIconW(resources, MAKEINTRESOURCEW(131));
        info.wc.hIconSm = ::LoadIconW(resources, MAKEINTRESOURCEW(132));
        info.wc.lpszMenuName = nullptr;
        info.wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    }
}

CBaseWindow::~CBaseWindow() {
    // Read through a volatile so the current value is taken; the window's own thread may clear
    // m_hWnd in its last message. Null means nothing is left to wait for.
    HWND hWnd = *static_cast<HWND volatile*>(&m_hWnd);
    if (hWnd == nullptr)
        return;
    // A window of this thread would never go by itself while we wait: destroy it.
    if (::IsWindow(hWnd) && ::GetWindowThreadProcessId(hWnd, nullptr) == ::GetCurrentThreadId())
        ::DestroyWindow(hWnd);
    // The handle is cleared inside the window's last message, and the window exists
    // until its procedure has returned from that message: so wait for the window
    // to be gone. A window that its ended thread took along counts as gone too.
    while (::IsWindow(hWnd))
        ::Sleep(10);
    // Cleared here as well, for a window that went without its last message reaching this object.
    m_hWnd = nullptr;
}

BOOL CBaseWindow::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                       DWORD dwMsgMapID) {
    // The handled flag is scoped to this call by HandledScope; handlers may clear it with
    // SetMsgHandled(FALSE).
    HandledScope scope(m_bMsgHandled);
    return DispatchWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
}

BOOL CBaseWindow::DispatchWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                        DWORD dwMsgMapID) {
    // Only the default message map, ID 0, is served; any other map ID reports the message
    // unhandled.
    if (dwMsgMapID != 0)
        return FALSE;
    // Parameters are cracked once for every case, and each is used only by the messages it fits.
    // GET_X_LPARAM and GET_Y_LPARAM give signed values, so positions left of or above the primary
    // monitor stay negative.
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    const UINT keys = UINT(wParam);
    const UINT repeat = LOWORD(lParam), flags = HIWORD(lParam);
    bool known = true;
    LRESULT result = 0;
    // Handlers run with the flag set. One that calls SetMsgHandled(FALSE), as OnDestroy does,
    // sends the message on to the base classes.
    SetMsgHandled(TRUE);
    switch (uMsg) {
    case WM_CREATE: result = OnCreate(reinterpret_cast<CREATESTRUCTW*>(lParam)); break;
    case WM_DESTROY: OnDestroy(); break;
    case WM_PAINT: OnPaint(); break;
    case WM_CLOSE: OnClose(); break;
    case WM_ERASEBKGND: result = OnEraseBkgnd(reinterpret_cast<HDC>(wParam)); break;
    case WM_MOVING:
        OnMoving(UINT(wParam), reinterpret_cast<RECT*>(lParam));
        // TRUE reports WM_MOVING as processed, with the rectangle as the handler left it;
        // WM_SIZING below does the same.
        result = 1;
        break;
    case WM_MOVE: OnMove(x, y); break;
    case WM_SIZING:
        OnSizing(UINT(wParam), reinterpret_cast<RECT*>(lParam));
        result = 1;
        break;
    case WM_SIZE: OnSize(UINT(wParam), x, y); break;
    case WM_ACTIVATE: OnActivate(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)); break;
    case WM_SETFOCUS: OnSetFocus(reinterpret_cast<HWND>(wParam)); break;
    case WM_KILLFOCUS: OnKillFocus(reinterpret_cast<HWND>(wParam)); break;
    case WM_ENABLE: OnEnable(BOOL(wParam)); break;
    case WM_SHOWWINDOW: OnShowWindow(BOOL(wParam), UINT(lParam)); break;
    case WM_FONTCHANGE: OnFontChange(); break;
    case WM_SETTINGCHANGE: OnSettingChange(UINT(wParam), reinterpret_cast<LPCWSTR>(lParam)); break;
    case WM_STYLECHANGING: OnStyleChanging(int(wParam), reinterpret_cast<STYLESTRUCT*>(lParam)); break;
    case WM_STYLECHANGED: OnStyleChanged(int(wParam), reinterpret_cast<STYLESTRUCT*>(lParam)); break;
    case WM_ACTIVATEAPP: OnActivateApp(BOOL(wParam), DWORD(lParam)); break;
    case WM_CHILDACTIVATE: OnChildActivate(); break;
    case WM_CONTEXTMENU: OnContextMenu(reinterpret_cast<HWND>(wParam), x, y); break;
    case WM_PARENTNOTIFY: OnParentNotify(LOWORD(wParam), HIWORD(wParam), lParam); break;
    case WM_ENTERSIZEMOVE: OnEnterSizeMove(); break;
    case WM_EXITSIZEMOVE: OnExitSizeMove(); break;
    case WM_SYSCOLORCHANGE: OnSysColorChange(); break;
    case WM_DISPLAYCHANGE: OnDisplayChange(UINT(wParam), x, y); break;
    // The wheel delta is signed, so HIWORD is cast to short: one notch toward the user arrives as
    // 0xFF88 and becomes -120.
    case WM_MOUSEWHEEL: result = OnMouseWheel(LOWORD(wParam), short(HIWORD(wParam)), x, y); break;
    case WM_MOUSEACTIVATE:
        result = OnMouseActivate(reinterpret_cast<HWND>(wParam), LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_MOUSEMOVE: OnMouseMove(keys, x, y); break;
    case WM_MOUSEHOVER: OnMouseHover(keys, x, y); break;
    case WM_MOUSELEAVE: OnMouseLeave(); break;
    case WM_LBUTTONDOWN: OnLButtonDown(keys, x, y); break;
    case WM_LBUTTONUP: OnLButtonUp(keys, x, y); break;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(keys, x, y); break;
    case WM_RBUTTONDOWN: OnRButtonDown(keys, x, y); break;
    case WM_RBUTTONUP: OnRButtonUp(keys, x, y); break;
    case WM_RBUTTONDBLCLK: OnRButtonDblClk(keys, x, y); break;
    case WM_MBUTTONDOWN: OnMButtonDown(keys, x, y); break;
    case WM_MBUTTONUP: OnMButtonUp(keys, x, y); break;
    case WM_MBUTTONDBLCLK: OnMButtonDblClk(keys, x, y); break;
    case WM_HOTKEY: OnHotKey(int(wParam), LOWORD(lParam), HIWORD(lParam)); break;
    case WM_KEYDOWN: OnKeyDown(UINT(wParam), repeat, flags); break;
    case WM_KEYUP: OnKeyUp(UINT(wParam), repeat, flags); break;
    case WM_CHAR: OnChar(UINT(wParam), repeat, flags); break;
    case WM_DEADCHAR: OnDeadChar(UINT(wParam), repeat, flags); break;
    case WM_HSCROLL: OnHScroll(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)); break;
    case WM_VSCROLL: OnVScroll(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)); break;
    case WM_SYSKEYDOWN: OnSysKeyDown(UINT(wParam), repeat, flags); break;
    case WM_SYSKEYUP: OnSysKeyUp(UINT(wParam), repeat, flags); break;
    case WM_SYSCHAR: OnSysChar(UINT(wParam), repeat, flags); break;
    case WM_SYSDEADCHAR: OnSysDeadChar(UINT(wParam), repeat, flags); break;
    case WM_TIMECHANGE: OnTimeChange(); break;
    case WM_TIMER: OnTimer(UINT_PTR(wParam)); break;
    case WM_HELP:
        OnHelp(reinterpret_cast<HELPINFO*>(lParam));
        // WM_HELP is answered TRUE once OnHelp has run.
        result = 1;
        break;
    default: known = false; break;
    }
    // A known message whose handler kept the flag returns its result. Otherwise the frame base is
    // tried, then CUpdateUI, and FALSE reports the message unhandled to the caller.
    if (known && IsMsgHandled()) {
        lResult = result;
        return TRUE;
    }
    if (FrameBase::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, 0))
        return TRUE;
    if (CUpdateUI<CBaseWindow>::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, 0))
        return TRUE;
    return FALSE;
}

// Every message the loop pre-translates goes through the frame's accelerator translation; nonzero
// means it was consumed.
BOOL CBaseWindow::PreTranslateMessage(MSG* msg) { return TranslateFrameAccelerator(msg); }

HWND CBaseWindow::Create(HWND parent, const RECT* rect, LPCWSTR name, DWORD style, DWORD exStyle, HMENU menu,
                         LPVOID param) {
    // Without a rectangle, creation starts from the default position. GetInitialRect may overwrite
    // this copy and return 1, which the base version does for any non-null rectangle: a call with
    // null still creates at 0,0 with size 640 by 480.
    RECT initial = rect ? *rect : RECT{CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};
    const RECT* use = GetInitialRect(&initial) == 1 ? &initial : rect;
    return FrameBase::Create(parent, use, name, style, exStyle, menu, param);
}

HWND CBaseWindow::CreateEx(HWND parent, const RECT* rect, DWORD style, DWORD exStyle, LPVOID param) {
    return FrameBase::CreateEx(parent, rect, style, exStyle, param);
}

int CBaseWindow::CreateWithRect(RECT* rect) {
    // An existing window counts as success, so a second call creates nothing.
    if (IsWindow())
        return 1;
    // A top-level window with the class's default style and no extended style; 1 only when a
    // handle came back.
    return CreateEx(nullptr, rect, DefaultCreateStyle(), 0, nullptr) != nullptr ? 1 : 0;
}

int CBaseWindow::CreateOnMonitor(RECT* rect) {
    // The origin lies on the primary monitor, and MONITOR_DEFAULTTOPRIMARY returns the primary one
    // in any case; null is reported as 0.
    HMONITOR primary = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    if (primary == nullptr)
        return 0;
    return CreateOnMonitorRect(rect, primary);
}

int CBaseWindow::CreateOnMonitorRect(RECT* rect, HMONITOR) {
    if (CreateWithRect(rect) != 1)
        return 0;
    // Checked again, so 1 means a live window and not only a successful create call.
    return IsWindow() ? 1 : 0;
}

int CBaseWindow::GetInitialRect(RECT* rect) {
    // 0 for null; otherwise every window starts at the origin, 640 by 480.
    if (rect == nullptr)
        return 0;
    *rect = RECT{0, 0, 640, 480};
    return 1;
}

// Each sizing step invalidates the whole client area with its background erased.
void CBaseWindow::OnWindowSizing(HWND window, UINT, RECT*) { ::InvalidateRect(window, nullptr, TRUE); }

void CBaseWindow::OnClose() {
    // CanCloseWindow must answer exactly 1; any other value keeps the window open.
    if (CanCloseWindow(m_hWnd) != 1)
        return;
    OnWindowClose(m_hWnd);
    // OnWindowClose runs while the window still exists, before DestroyWindow brings WM_DESTROY.
    DestroyWindow();
}

LRESULT CBaseWindow::OnEraseBkgnd(HDC dc) { return EraseBackground(m_hWnd, dc); }

LRESULT CBaseWindow::EraseBackground(HWND, HDC) {
    // Erasing is left to DefWindowProcW with the message as it arrived. Without a current message
    // there is nothing to forward, and 0 means the background was not erased.
    const MSG* msg = GetCurrentMessage();
    if (msg == nullptr)
        return 0;
    return ::DefWindowProcW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Each of these passes the window's own handle first to the matching OnWindow* hook.
void CBaseWindow::OnMoving(UINT edge, RECT* rect) { OnWindowMoving(m_hWnd, edge, rect); }
void CBaseWindow::OnMove(int x, int y) { OnWindowMove(m_hWnd, x, y); }
void CBaseWindow::OnSizing(UINT edge, RECT* rect) { OnWindowSizing(m_hWnd, edge, rect); }
void CBaseWindow::OnSize(UINT, int width, int height) { OnWindowSize(m_hWnd, width, height); }
void CBaseWindow::OnActivate(UINT state, BOOL minimized, HWND other) {
    OnWindowActivate(m_hWnd, state, minimized, other);
}
// The focus hooks take the handle twice, as the window and as the one gaining or losing focus,
// then the other window.
void CBaseWindow::OnSetFocus(HWND losingFocus) { OnWindowSetFocus(m_hWnd, m_hWnd, losingFocus); }
void CBaseWindow::OnKillFocus(HWND gettingFocus) { OnWindowKillFocus(m_hWnd, m_hWnd, gettingFocus); }
void CBaseWindow::OnEnable(BOOL enabled) { OnWindowEnable(m_hWnd, enabled); }
void CBaseWindow::OnShowWindow(BOOL show, UINT status) { OnWindowShow(m_hWnd, show, status); }
void CBaseWindow::OnDisplayChange(UINT bitsPerPixel, int width, int height) {
    OnWindowDisplayChange(m_hWnd, bitsPerPixel, width, height);
}

LRESULT CBaseWindow::OnCreate(CREATESTRUCTW* create) {
    // The window becomes a filter and idle handler only when this thread registered a loop in
    // _Module; on a thread without one it gets neither.
    if (CMessageLoop* loop = _Module.GetMessageLoop()) {
        loop->AddMessageFilter(this);
        loop->AddIdleHandler(this);
    }
    OnWindowCreate(m_hWnd, create);
    // 0 lets creation go on.
    return 0;
}

void CBaseWindow::OnDestroy() {
    // The hook runs first, while the loop still holds this window.
    OnWindowDestroy(m_hWnd);
    if (CMessageLoop* loop = _Module.GetMessageLoop()) {
        loop->RemoveMessageFilter(this);
        loop->RemoveIdleHandler(this);
    }
    ::PostQuitMessage(0);
    // WM_QUIT, posted just above with code 0 to this thread, ends its loop. The cleared flag also
    // lets the frame base and CUpdateUI see WM_DESTROY.
    SetMsgHandled(FALSE);
}

void CBaseWindow::OnPaint() {
    // The hook draws into the DC of the ScopedPaint, which lives until the hook returns.
    ScopedPaint paint(m_hWnd);
    OnWindowPaint(m_hWnd, paint.Dc());
}

// CFullScreenView: a child view that moves between two host windows of its
// owner, a normal host and a full-screen host covering one whole monitor. It
// passes its input events on to the owner and runs five window timers
// (101: 500 ms, 102: 1000 ms, 103: 500 ms, 104: 3000 ms, 105: 1000 ms), which
// arrive as WM_TIMER and go to the owner's OnTimer.
//
// The view and its owner belong to the thread that made their windows. Every
// operation that needs the owner does nothing (or returns 0) without one.
#pragma once

#include <windows.h>

#include "winui/CBaseWindow.h"
#include "winui/CWindowImpl.h"

class CFullScreenView;
struct CFullScreenViewTestAccess;

// An object whose mode mirrors the owner's full-screen mode.
struct CFullScreenCompanion {
    int fullScreenMode = 0;
};

// What the view needs from its owner: the two hosts, the notifications, and
// the fields the view keeps up to date.
class CFullScreenOwner : public CBaseWindow {
public:
    virtual HWND GetNormalHostWindow() = 0;
    virtual HWND GetFullScreenHostWindow() = 0;
    virtual void OnFullScreenToggled(int argument) {}
    virtual void OnViewEvent(CFullScreenView* view) {}
    virtual void OnViewMessageA(int argument) {}
    virtual void OnViewMessageB(int argument) {}

    int fullScreenMode = 0;                     // 1 while the view sits in the full-screen host
    CFullScreenCompanion* companion = nullptr;  // optional, not owned
    RECT savedWindowRect = {};                  // the owner's rectangle at the last entry
};

class CFullScreenView : public CWindowImpl<CFullScreenView, CWindow, CControlWinTraits> {
public:
    WINUI_DECLARE_WND_CLASS_EX(L"FullScreenView", CS_DBLCLKS, COLOR_WINDOW + 1)

    static const UINT_PTR kTimerFirst = 101;
    static const UINT_PTR kTimerLast = 105;

    // kept: no caller in this program
    explicit CFullScreenView(CFullScreenOwner* owner = nullptr);
    virtual ~CFullScreenView();
    CFullScreenView(const CFullScreenView&) = delete;
    CFullScreenView& operator=(const CFullScreenView&) = delete;

    // kept: no caller in this program
    void MoveTo(int x, int y);
    // kept: no caller in this program
    void ResizeTo(int width, int height);
    // kept: no caller in this program
    void SetBounds(int x, int y, int width, int height);

    // Start: SetTimer when the view exists and the timer is not running. Stop:
    // KillTimer when it runs.
    // kept: no caller in this program
    void StartTimer101();
    // kept: no caller in this program
    void StartTimer102();
    // kept: no caller in this program
    void StartTimer103();
    // kept: no caller in this program
    void StartTimer104();
    // kept: no caller in this program
    void StartTimer105();
    // kept: no caller in this program
    void StopTimer101();
    // kept: no caller in this program
    void StopTimer102();
    // kept: no caller in this program
    void StopTimer103();
    // kept: no caller in this program
    void StopTimer104();
    // kept: no caller in this program
    void StopTimer105();

    // Forwarders to the owner.
    virtual void OnCommand(UINT notifyCode, UINT id, HWND control);  // clears the command flag first
    void ForwardKeyDown(UINT key, UINT repeat, UINT flags);
    void ForwardKeyDown2(UINT key, UINT repeat, UINT flags);
    void ForwardKeyUp(UINT key, UINT repeat, UINT flags);
    void ForwardHScroll(UINT code, UINT position, HWND scrollBar);
    void ForwardVScroll(UINT code, UINT position, HWND scrollBar);
    void ForwardTimer(UINT_PTR id);
    void ForwardViewEvent(UINT, int, int);
    void ForwardViewEvent2(int, int);
    LRESULT ForwardMessageA(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT ForwardMessageB(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    void ForwardWindowNotify(UINT, int, int);

    // kept: no caller in this program
    void SetCommandFlag(int flag) { commandFlag = flag; }

    // Enters full screen in mode 0 and leaves it in mode 1, then tells the
    // owner; nothing without a normal host.
    // kept: no caller in this program
    void ToggleFullScreen(int ignored = 0);
    // The monitor under the centre of the owner's saved rectangle, else the
    // primary monitor, else the saved rectangle itself; 1 when out was filled.
    virtual int GetFullScreenRect(RECT* out);
    // 1 when the view moved into the full-screen host (made topmost over the monitor).
    virtual int EnterFullScreen(int argument);
    // 1 when the view moved back to fill the normal host; that host is topmost
    // only when the AlwaysOnTop setting is on.
    virtual int LeaveFullScreen(int argument);
    virtual void OnLeftFullScreen(int argument) {}
    virtual void OnEnteredFullScreen(int argument) {}
    virtual void NotifyWindow(HWND window) {}

    // WM_COMMAND, keys, scrolls and WM_TIMER go to the forwarders above; a left
    // click to ForwardViewEvent, a double click to ForwardViewEvent2, a right
    // click to ForwardMessageA, the wheel to ForwardMessageB, WM_SIZE to
    // ForwardWindowNotify.
    WINUI_BEGIN_MSG_MAP(CFullScreenView)
    WINUI_MESSAGE_HANDLER(WM_COMMAND, RouteMessage)
    WINUI_MESSAGE_HANDLER(WM_KEYDOWN, RouteMessage)
    WINUI_MESSAGE_HANDLER(WM_SYSKEYDOWN, RouteMessage)
    WINUI_MESSAGE_HANDLER(WM_KEYUP, RouteMessage)
    WINUI_MESSAGE_HANDLER(WM_HSCROLL, RouteMessage)
    WINUI_MESSAGE_HANDLER(WM_VSCROLL, RouteMessage)
    WINUI_MESSAGE_HANDLER(WM_TIMER, RouteMessage)
    WINUI_MESSAGE_HANDLER(WM_LBUTTONDOWN, RouteMessage)
    WINUI_MESSAGE_HANDLER(WM_LBUTTONDBLCLK, RouteMessage)
    WINUI_MESSAGE_HANDLER(WM_RBUTTONUP, ForwardMessageA)
    WINUI_MESSAGE_HANDLER(WM_MOUSEWHEEL, ForwardMessageB)
    WINUI_MESSAGE_HANDLER(WM_SIZE, RouteMessage)
    WINUI_END_MSG_MAP()

private:
    friend struct CFullScreenViewTestAccess;
    // The id SetTimer gave timer 101 to 105, 0 while it does not run.
    UINT_PTR TimerId(UINT_PTR timer) const;
    LRESULT RouteMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    void StartTimer(UINT_PTR timer, UINT period);
    void StopTimer(UINT_PTR timer);

    CFullScreenOwner* owner;    // not owned
    HWND hostWindow = nullptr;  // the normal host at the last toggle
    UINT_PTR timerIds[kTimerLast - kTimerFirst + 1] = {};
    int commandFlag = 0;
};

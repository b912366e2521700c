// CBaseWindow: the base of the program's top-level windows, a frame window of
// class "BaseWindow" that gives every message it handles one virtual operation.
// Several operations pass the event on to a CBaseWindowMessage hook of the same
// window. A derived window overrides an operation or a hook; an override that
// calls SetMsgHandled(FALSE) lets the message go on to the frame's map and the
// default window procedure. A derived window with a message map of its own
// chains it: WINUI_CHAIN_MSG_MAP(CBaseWindow).
//
// On WM_CREATE the window adds itself (message filter and idle handler) to the
// message loop that its thread registered with _Module; on WM_DESTROY it removes
// itself and posts WM_QUIT (code 0), ending that loop.
//
// A CBaseWindow and its window belong to the thread that created the window; only
// the destructor looks at the window from another thread. It returns once the
// window is gone: it destroys a window of its own thread that still exists, and
// waits (10 ms steps) for one of another thread to be destroyed (or to go with
// its ended thread).
#pragma once

#include <windows.h>

#include "winui/CBaseWindowMessage.h"
#include "winui/CFrameWindowImpl.h"
#include "winui/CMessageLoop.h"
#include "winui/CUpdateUI.h"

// WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS; WS_EX_APPWINDOW | WS_EX_WINDOWEDGE.
using CBaseWindowTraits = CWinTraits<0x06CF0000, 0x00040100>;

class CBaseWindow : public CFrameWindowImpl<CBaseWindow, CWindow, CBaseWindowTraits>,
                    public CUpdateUI<CBaseWindow>,
                    public CMessageFilter,
                    public CIdleHandler,
                    public CBaseWindowMessage {
public:
    using FrameBase = CFrameWindowImpl<CBaseWindow, CWindow, CBaseWindowTraits>;

    // The record as stored; each constructor patches it while it is not registered
    // (class styles CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, icons 131 and 132, no
    // menu, the black stock brush).
    WINUI_DECLARE_FRAME_WND_CLASS(L"BaseWindow", 4097)

    CBaseWindow();
    ~CBaseWindow() override;

    CBaseWindow(const CBaseWindow&) = delete;
    CBaseWindow& operator=(const CBaseWindow&) = delete;

    // Saves the handled flag, runs DispatchWindowMessage, restores the flag.
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD dwMsgMapID = 0) override;

    // The frame's accelerators, when it has a table.
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnIdle() override { return 0; }

    // Creation with the rectangle of GetInitialRect when that returns 1, else the
    // caller's (null: the default position).
    HWND Create(HWND parent = nullptr, const RECT* rect = nullptr, LPCWSTR name = nullptr, DWORD style = 0,
                DWORD exStyle = 0, HMENU menu = nullptr, LPVOID param = nullptr);
    // The frame's creation with the resources of id 4097 (none: empty title, no menu).
    HWND CreateEx(HWND parent = nullptr, const RECT* rect = nullptr, DWORD style = 0, DWORD exStyle = 0,
                  LPVOID param = nullptr);

    // Creation helpers of this class itself (the converter's frame has its own).
    // kept: no caller in this program
    int CreateWithRect(RECT* rect);
    // kept: no caller in this program
    int CreateOnMonitor(RECT* rect);
    // kept: no caller in this program
    int CreateOnMonitorRect(RECT* rect, HMONITOR monitor);
    // kept: no caller in this program
    DWORD DefaultCreateStyle() const { return 0x8000000B; }

    // Hooks this class implements differently from CBaseWindowMessage.
    int GetInitialRect(RECT* rect) override;                           // 0, 0, 640, 480
    void OnWindowSizing(HWND window, UINT edge, RECT* rect) override;  // repaints everything

    // Per-message operations. The comment gives the message result.
    virtual void OnClose();                // WM_CLOSE, 0
    virtual LRESULT OnEraseBkgnd(HDC dc);  // WM_ERASEBKGND, its return
    // The default processing of the current message (class brush); 0 without one.
    virtual LRESULT EraseBackground(HWND window, HDC dc);
    virtual void OnMoving(UINT edge, RECT* rect);                       // WM_MOVING, 1
    virtual void OnMove(int x, int y);                                  // WM_MOVE, 0
    virtual void OnSizing(UINT edge, RECT* rect);                       // WM_SIZING, 1
    virtual void OnSize(UINT type, int width, int height);              // WM_SIZE, 0
    virtual void OnActivate(UINT state, BOOL minimized, HWND other);    // WM_ACTIVATE, 0
    virtual void OnSetFocus(HWND losingFocus);                          // WM_SETFOCUS, 0
    virtual void OnKillFocus(HWND gettingFocus);                        // WM_KILLFOCUS, 0
    virtual void OnEnable(BOOL enabled);                                // WM_ENABLE, 0
    virtual void OnShowWindow(BOOL show, UINT status);                  // WM_SHOWWINDOW, 0
    virtual void OnFontChange() {}                                      // WM_FONTCHANGE, 0
    virtual void OnSettingChange(UINT flag, LPCWSTR section) {}         // WM_SETTINGCHANGE, 0
    virtual void OnStyleChanging(int which, STYLESTRUCT* style) {}      // WM_STYLECHANGING, 0
    virtual void OnStyleChanged(int which, STYLESTRUCT* style) {}       // WM_STYLECHANGED, 0
    virtual void OnActivateApp(BOOL active, DWORD threadId) {}          // WM_ACTIVATEAPP, 0
    virtual void OnChildActivate() {}                                   // WM_CHILDACTIVATE, 0
    virtual void OnContextMenu(HWND hWnd, int x, int y) {}              // WM_CONTEXTMENU, 0
    virtual void OnParentNotify(UINT event, UINT id, LPARAM lParam) {}  // WM_PARENTNOTIFY, 0
    virtual void OnEnterSizeMove() {}                                   // WM_ENTERSIZEMOVE, 0
    virtual void OnExitSizeMove() {}                                    // WM_EXITSIZEMOVE, 0
    virtual void OnSysColorChange() {}                                  // WM_SYSCOLORCHANGE, 0
    // Two spare operations that no message reaches.
    // kept: no caller in this program
    virtual void OnSpareA(LPARAM argument) { DoSpareA(m_hWnd, argument); }
    // kept: no caller in this program
    virtual void DoSpareA(HWND window, LPARAM argument) {}
    // kept: no caller in this program
    virtual void OnSpareB(LPARAM argument) { DoSpareB(m_hWnd, argument); }
    // kept: no caller in this program
    virtual void DoSpareB(HWND window, LPARAM argument) {}
    virtual void OnDisplayChange(UINT bitsPerPixel, int width, int height);           // WM_DISPLAYCHANGE, 0
    virtual LRESULT OnMouseWheel(UINT keys, short delta, int x, int y) { return 1; }  // WM_MOUSEWHEEL
    virtual LRESULT OnMouseActivate(HWND top, UINT hitTest, UINT message) { return MA_ACTIVATE; }  // WM_MOUSEACTIVATE
    virtual void OnMouseMove(UINT keys, int x, int y) {}                                           // WM_MOUSEMOVE, 0
    virtual void OnMouseHover(UINT keys, int x, int y) {}                                          // WM_MOUSEHOVER, 0
    virtual void OnMouseLeave() {}                                                                 // WM_MOUSELEAVE, 0
    virtual void OnLButtonDown(UINT keys, int x, int y) {}  // the nine button messages, 0
    virtual void OnLButtonUp(UINT keys, int x, int y) {}
    virtual void OnLButtonDblClk(UINT keys, int x, int y) {}
    virtual void OnRButtonDown(UINT keys, int x, int y) {}
    virtual void OnRButtonUp(UINT keys, int x, int y) {}
    virtual void OnRButtonDblClk(UINT keys, int x, int y) {}
    virtual void OnMButtonDown(UINT keys, int x, int y) {}
    virtual void OnMButtonUp(UINT keys, int x, int y) {}
    virtual void OnMButtonDblClk(UINT keys, int x, int y) {}
    // Not routed here: a derived window's map sends WM_COMMAND to it.
    virtual void OnCommand(UINT notifyCode, UINT id, HWND control) {}
    virtual void OnHotKey(int id, UINT modifiers, UINT virtualKey) {}    // WM_HOTKEY, 0
    virtual void OnKeyDown(UINT key, UINT repeat, UINT flags) {}         // WM_KEYDOWN, 0
    virtual void OnKeyUp(UINT key, UINT repeat, UINT flags) {}           // WM_KEYUP, 0
    virtual void OnChar(UINT ch, UINT repeat, UINT flags) {}             // WM_CHAR, 0
    virtual void OnDeadChar(UINT ch, UINT repeat, UINT flags) {}         // WM_DEADCHAR, 0
    virtual void OnHScroll(UINT code, UINT position, HWND scrollBar) {}  // WM_HSCROLL, 0
    virtual void OnVScroll(UINT code, UINT position, HWND scrollBar) {}  // WM_VSCROLL, 0
    virtual void OnSysKeyDown(UINT key, UINT repeat, UINT flags) {}      // WM_SYSKEYDOWN, 0
    virtual void OnSysKeyUp(UINT key, UINT repeat, UINT flags) {}        // WM_SYSKEYUP, 0
    virtual void OnSysChar(UINT ch, UINT repeat, UINT flags) {}          // WM_SYSCHAR, 0
    virtual void OnSysDeadChar(UINT ch, UINT repeat, UINT flags) {}      // WM_SYSDEADCHAR, 0
    virtual void OnTimeChange() {}                                       // WM_TIMECHANGE, 0
    virtual void OnTimer(UINT_PTR id) {}                                 // WM_TIMER, 0
    virtual void OnHelp(HELPINFO* info) {}                               // WM_HELP, 1

protected:
    // One operation per message; then the frame's and the update-UI maps.
    BOOL DispatchWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                               DWORD dwMsgMapID = 0);

    // WM_CREATE (result 0), WM_DESTROY (left unhandled for the default procedure), WM_PAINT (0).
    LRESULT OnCreate(CREATESTRUCTW* create);
    void OnDestroy();
    void OnPaint();
};

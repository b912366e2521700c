// The framework under real windows: binding, class records, superclassing,
// message maps and the handled flag, CenterWindow, the message loop and module.
#include <gtest/gtest.h>
#include <windows.h>

#include "winui/CAppModule.h"
#include "winui/CMessageLoop.h"
#include "winui/CWindowImpl.h"
#include "tests/support/WindowTestSupport.h"

namespace {

// A plain window class with a map that records what reaches it.
class CProbeWindow : public CWindowImpl<CProbeWindow, CWindow, CFrameWinTraits> {
public:
    // COLOR_WINDOW + 1 is the Win32 convention for a system colour used as a class brush.
    WINUI_DECLARE_WND_CLASS_EX(L"WinuiTestProbe", CS_HREDRAW | CS_VREDRAW, COLOR_WINDOW + 1)

    WINUI_BEGIN_MSG_MAP(CProbeWindow)
    WINUI_MESSAGE_HANDLER(WM_CREATE, OnCreate)
    WINUI_MESSAGE_HANDLER(WM_USER + 1, OnOuter)
    WINUI_MESSAGE_HANDLER(WM_USER + 2, OnInner)
    WINUI_MESSAGE_HANDLER(WM_USER + 3, OnPassOn)
    WINUI_COMMAND_CODE_HANDLER(BN_CLICKED, OnClicked)
    WINUI_END_MSG_MAP()

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&) {
        // Taken while WM_CREATE is handled; the test compares it with Create's return value to
        // show the handle is bound before this message.
        m_handleAtCreate = m_hWnd;
        return 0;
    }
    LRESULT OnOuter(UINT, WPARAM, LPARAM, BOOL&) {
        ::SendMessageW(m_hWnd, WM_USER + 2, 0, 0);
        // The nested WM_USER + 2 cleared its own flag, so TRUE here shows the outer dispatch's
        // flag was put back.
        m_outerFlagAfterNested = IsMsgHandled();
        // The current message must again be WM_USER + 1, not the nested WM_USER + 2 that has just
        // returned.
        m_outerMessageAfterNested = GetCurrentMessage() ? GetCurrentMessage()->message : 0;
        // The test expects this value as the result of the outer send.
        return 11;
    }
    LRESULT OnInner(UINT, WPARAM, LPARAM, BOOL& handled) {
        // Clearing the flag makes the map fall through, so the 22 returned here is not what the
        // sender gets.
        handled = FALSE;
        return 22;
    }
    // As in OnInner, the flag is cleared; the test expects the default procedure's 0 rather than
    // 33.
    LRESULT OnPassOn(UINT, WPARAM, LPARAM, BOOL& handled) {
        handled = FALSE;
        return 33;
    }
    LRESULT OnClicked(WORD, WORD id, HWND, BOOL&) {
        // id is the low word of wParam; the test sends 77.
        m_clickedId = id;
        return 0;
    }
    // Records the handle that was just destroyed, and also m_hWnd, which the test expects to be
    // already null at this point.
    void OnFinalMessage(HWND hWnd) override {
        m_finalHandle = hWnd;
        m_handleAtFinal = m_hWnd;
    }

    HWND m_handleAtCreate = nullptr;
    BOOL m_outerFlagAfterNested = FALSE;
    UINT m_outerMessageAfterNested = 0;
    WORD m_clickedId = 0;
    HWND m_finalHandle = nullptr;
    // Starts at 1 rather than null, so the test can tell that OnFinalMessage really wrote nullptr
    // into it.
    HWND m_handleAtFinal = reinterpret_cast<HWND>(1);
};

// "EDIT" under a new name with a map that swallows the letter 'x'.
class CProbeEdit : public CWindowImpl<CProbeEdit> {
public:
    // Registers a new class name whose default procedure is the system EDIT procedure.
    WINUI_DECLARE_WND_SUPERCLASS(L"WinuiTestEdit", L"EDIT")
    WINUI_BEGIN_MSG_MAP(CProbeEdit)
    WINUI_MESSAGE_HANDLER(WM_CHAR, OnChar)
    WINUI_END_MSG_MAP()
    LRESULT OnChar(UINT, WPARAM wParam, LPARAM, BOOL& handled) {
        // Only 'x' is swallowed; any other character clears the flag and is inserted by the EDIT
        // procedure.
        if (wParam != L'x')
            handled = FALSE;
        return 0;
    }
};

TEST(WindowImpl, BindsTheObjectFromTheFirstMessageAndClearsItAfterTheLast) {
    CProbeWindow window;
    RECT r = {10, 10, 210, 110};
    // Style 0, so the traits' default styles apply.
    HWND hWnd = window.Create(nullptr, &r, L"probe", 0);
    ASSERT_NE(hWnd, nullptr);
    EXPECT_EQ(window.m_handleAtCreate, hWnd);
    EXPECT_EQ(window.m_hWnd, hWnd);
    // A non-zero atom shows the class was registered by the first Create.
    EXPECT_NE(CProbeWindow::GetWndClassInfo().atom, 0);
    // A second window for the same object is refused.
    EXPECT_EQ(window.Create(nullptr, &r), nullptr);
    // Style 0 takes the traits' defaults.
    EXPECT_EQ(window.GetStyle() & (WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN),
              DWORD(WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN));
    EXPECT_TRUE(wintest::ExStyle(window) & WS_EX_APPWINDOW);
    EXPECT_TRUE(window.DestroyWindow());
    EXPECT_EQ(window.m_hWnd, nullptr);
    EXPECT_EQ(window.m_finalHandle, hWnd);
    // The handle was already cleared when OnFinalMessage ran.
    EXPECT_EQ(window.m_handleAtFinal, nullptr);
    // The object can make a new window afterwards.
    EXPECT_NE(window.Create(nullptr, &r), nullptr);
    window.DestroyWindow();
}

TEST(WindowImpl, MapResultsAndTheHandledFlagAcrossANestedSend) {
    CProbeWindow window;
    RECT r = {0, 0, 100, 100};
    ASSERT_NE(window.Create(nullptr, &r), nullptr);
    // 11 is OnOuter's return value.
    EXPECT_EQ(window.SendMessage(WM_USER + 1), 11);
    EXPECT_TRUE(window.m_outerFlagAfterNested);
    EXPECT_EQ(window.m_outerMessageAfterNested, UINT(WM_USER + 1));
    // A handler that clears the flag lets the default procedure answer (0 here).
    EXPECT_EQ(window.SendMessage(WM_USER + 3), 0);
    // BN_CLICKED goes in the high word and id 77 in the low word; lParam 0 means no control.
    EXPECT_EQ(window.SendMessage(WM_COMMAND, MAKEWPARAM(77, BN_CLICKED), 0), 0);
    EXPECT_EQ(window.m_clickedId, 77);
    // Outside a dispatch there is no current message.
    EXPECT_EQ(window.GetCurrentMessage(), nullptr);
    // Only map id 0 is handled.
    LRESULT result = -1;
    // Map id 1 has no entries, so the call returns FALSE and result stays -1.
    EXPECT_FALSE(window.ProcessWindowMessage(window, WM_USER + 1, 0, 0, result, 1));
    EXPECT_EQ(result, -1);
    window.DestroyWindow();
}

TEST(WindowImpl, SuperclassKeepsTheSystemProcedureAsDefault) {
    CProbeWindow parent;
    RECT pr = {0, 0, 300, 200};
    ASSERT_NE(parent.Create(nullptr, &pr), nullptr);
    CProbeEdit edit;
    RECT r = {5, 5, 200, 30};
    // Only the parent and rectangle are given, yet WS_CHILD and WS_VISIBLE are expected below.
    ASSERT_NE(edit.Create(parent, &r, L"ab"), nullptr);
    wchar_t cls[64] = {};
    GetClassNameW(edit, cls, 64);
    EXPECT_STREQ(cls, L"WinuiTestEdit");
    EXPECT_EQ(edit.GetStyle() & (WS_CHILD | WS_VISIBLE), DWORD(WS_CHILD | WS_VISIBLE));
    // Puts the caret after "ab", so typed characters are appended.
    edit.SendMessage(EM_SETSEL, 2, 2);
    edit.SendMessage(WM_CHAR, L'x', 1);
    edit.SendMessage(WM_CHAR, L'c', 1);
    // 'x' was swallowed by the map and 'c' was inserted, giving "abc".
    EXPECT_EQ(edit.GetWindowText(), L"abc");
    parent.DestroyWindow();
    // Destroying the parent destroys the child as well, which clears edit's handle.
    EXPECT_EQ(edit.m_hWnd, nullptr);
}

TEST(WindowImpl, WindowOutlivingItsObjectRunsOnItsDefaultProcedure) {
    CProbeWindow parent;
    RECT pr = {0, 0, 300, 200};
    ASSERT_NE(parent.Create(nullptr, &pr), nullptr);
    auto* edit = new CProbeEdit;
    RECT r = {5, 5, 200, 30};
    HWND hWnd = edit->Create(parent, &r);
    ASSERT_NE(hWnd, nullptr);
    // The object is deleted while its window still exists.
    delete edit;
    // The map that swallowed 'x' is gone with the object; the EDIT procedure remains.
    SendMessageW(hWnd, WM_CHAR, L'x', 1);
    wchar_t text[8] = {};
    GetWindowTextW(hWnd, text, 8);
    // With the object gone, 'x' now reaches the EDIT procedure and is inserted into the empty
    // text.
    EXPECT_STREQ(text, L"x");
    EXPECT_TRUE(DestroyWindow(hWnd));
    parent.DestroyWindow();
}

TEST(WindowImpl, ClassRecordPatchedBeforeRegistrationIsUsed) {
    struct CPatched : CWindowImpl<CPatched, CWindow, CFrameWinTraits>{
                          WINUI_DECLARE_WND_CLASS_EX(L"WinuiTestPatched", 0, COLOR_WINDOW + 1)} window;
    // The class record is shared by the class, so patching it changes how the first Create
    // registers the class.
    CWndClassInfo& info = CPatched::GetWndClassInfo();
    // An atom of 0 means the class is not registered yet; without this, the patch would have no
    // effect.
    ASSERT_EQ(info.atom, 0);
    info.wc.style |= CS_DBLCLKS;
    info.wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RECT r = {0, 0, 100, 100};
    ASSERT_NE(window.Create(nullptr, &r), nullptr);
    EXPECT_TRUE(GetClassLongPtrW(window, GCL_STYLE) & CS_DBLCLKS);
    EXPECT_EQ(GetClassLongPtrW(window, GCLP_HBRBACKGROUND), LONG_PTR(GetStockObject(BLACK_BRUSH)));
    window.DestroyWindow();
}

TEST(CWindow, CenterWindowWithoutOwnerUsesTheMonitorWorkArea) {
    CProbeWindow window;
    RECT r = {3, 7, 403, 307};
    // A 400 by 300 popup with no parent, so CenterWindow uses the monitor's work area.
    ASSERT_NE(window.Create(nullptr, &r, nullptr, WS_POPUP | WS_CAPTION), nullptr);
    window.ShowWindow(SW_SHOWNOACTIVATE);
    ASSERT_TRUE(window.CenterWindow());
    MONITORINFO mi = {};
    mi.cbSize = sizeof(mi);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &mi));
    RECT w;
    ::GetWindowRect(window, &w);
    EXPECT_EQ(w.right - w.left, 400);
    // For a work area from 0 to 1920, the expected left is 960 - 200 = 760.
    EXPECT_EQ(w.left, (mi.rcWork.left + mi.rcWork.right) / 2 - 200);
    EXPECT_EQ(w.top, (mi.rcWork.top + mi.rcWork.bottom) / 2 - 150);

    // A window larger than the work area is clamped to its top-left corner.
    int big = (mi.rcWork.right - mi.rcWork.left) + 200;
    window.SetWindowPos(nullptr, 0, 0, big, 100, SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(window.CenterWindow());
    ::GetWindowRect(window, &w);
    // Clamped to the work area's left edge rather than centred off screen.
    EXPECT_EQ(w.left, mi.rcWork.left);
    window.DestroyWindow();
}

TEST(CWindow, CenterWindowPutsAChildInTheMiddleOfItsParent) {
    CProbeWindow parent;
    RECT pr = {0, 0, 500, 400};
    // A 500 by 400 popup parent; the child below is 100 by 20.
    ASSERT_NE(parent.Create(nullptr, &pr, nullptr, WS_POPUP), nullptr);
    CProbeEdit child;
    RECT cr = {0, 0, 100, 20};
    ASSERT_NE(child.Create(parent, &cr), nullptr);
    ASSERT_TRUE(child.CenterWindow());
    RECT c;
    ::GetWindowRect(child, &c);
    // Converts the rectangle's two corners from screen coordinates to the parent's client
    // coordinates.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&c), 2);
    // (500 - 100) / 2 = 200, and (400 - 20) / 2 = 190 for the top.
    EXPECT_EQ(c.left, 200);
    EXPECT_EQ(c.top, 190);
    parent.DestroyWindow();
}

struct CountingFilter : CMessageFilter {
    // Counts and returns TRUE only for WM_USER + 9; every other message gets FALSE.
    BOOL PreTranslateMessage(MSG* msg) override {
        if (msg->message == WM_USER + 9) {
            ++seen;
            return TRUE;
        }
        return FALSE;
    }
    int seen = 0;
};

struct CountingIdle : CIdleHandler {
    BOOL OnIdle() override {
        // The first idle call posts quit with 42, which becomes Run's return value; later calls
        // only count.
        if (++calls == 1)
            PostQuitMessage(42);
        return FALSE;
    }
    int calls = 0;
};

TEST(CMessageLoop, FiltersIdleHandlersAndTheQuitCode) {
    int code = -1, seen = 0, idle = 0;
    CMessageLoop* registered = nullptr;
    ASSERT_TRUE(wintest::RunOnThread([&] {
        CMessageLoop loop;
        CountingFilter filter;
        CountingIdle idler;
        // A null filter is refused.
        EXPECT_FALSE(loop.AddMessageFilter(nullptr));
        loop.AddMessageFilter(&filter);
        loop.AddIdleHandler(&idler);
        _Module.AddMessageLoop(&loop);
        // Registering the same loop a second time on one thread fails.
        EXPECT_FALSE(_Module.AddMessageLoop(&loop));
        registered = _Module.GetMessageLoop();
        // Posted to the thread with no window, so the filter is what sees it.
        PostThreadMessageW(GetCurrentThreadId(), WM_USER + 9, 0, 0);
        code = loop.Run();
        seen = filter.seen;
        idle = idler.calls;
        EXPECT_TRUE(loop.RemoveMessageFilter(&filter));
        // A second removal fails, since the filter is already gone.
        EXPECT_FALSE(loop.RemoveMessageFilter(&filter));
        EXPECT_TRUE(_Module.RemoveMessageLoop());
        // After removal, this thread has no loop registered.
        EXPECT_EQ(_Module.GetMessageLoop(), nullptr);
    }));
    EXPECT_EQ(code, 42);
    EXPECT_EQ(seen, 1);
    EXPECT_GE(idle, 1);
    EXPECT_NE(registered, nullptr);
    // Each thread has its own entry: this one has none.
    EXPECT_EQ(_Module.GetMessageLoop(), nullptr);
}

TEST(CAppModule, InstancesDefaultToTheExecutable) {
    // With nothing set, both instances equal the executable's own module handle.
    EXPECT_EQ(_Module.GetModuleInstance(), GetModuleHandleW(nullptr));
    EXPECT_EQ(_Module.GetResourceInstance(), GetModuleHandleW(nullptr));
}

}  // namespace

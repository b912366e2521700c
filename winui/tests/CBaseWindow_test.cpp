// CBaseWindow under real windows: its class and styles, the fixed results, the
// hooks, the handled flag, the message loop it ends and its destructor's wait.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "winui/CAppModule.h"
#include "winui/CBaseWindow.h"
#include "tests/support/WindowTestSupport.h"

namespace {

// Records the hooks that reach it; a few behaviours can be switched.
class CRecordingWindow : public CBaseWindow {
public:
    // Hook names in arrival order. Called only checks whether a name is present, and the loop test
    // reads the last entry.
    std::vector<std::string> m_calls;
    // Returned by CanCloseWindow. HooksReachTheListener sets it to 0 to refuse WM_CLOSE and to 1
    // to let the close go on.
    int m_canClose = 1;
    // Starts at -1, -1 so that a size hook that never ran cannot match the 123 by 45 the test
    // expects.
    SIZE m_lastSize = {-1, -1};
    // Holds the handled flag as OnKeyDown reads it after its nested WM_KEYUP has returned; the
    // nested-send test expects TRUE.
    BOOL m_flagAfterNestedSend = FALSE;
    // Counts filtered messages addressed to this window; the loop test posts one, so it must end
    // at 1 or more.
    int m_filtered = 0;

    void OnWindowClose(HWND) override { m_calls.push_back("close"); }
    void OnWindowDestroy(HWND) override { m_calls.push_back("destroy"); }
    int CanCloseWindow(HWND) override {
        m_calls.push_back("canclose");
        return m_canClose;
    }
    // Recorded only when the hook gets its own handle and a creation record, so a passing test
    // shows m_hWnd is already bound when WM_CREATE arrives.
    void OnWindowCreate(HWND window, CREATESTRUCTW* cs) override {
        if (window == m_hWnd && cs != nullptr)
            m_calls.push_back("create");
    }
    void OnWindowPaint(HWND, HDC dc) override {
        if (dc)
            m_calls.push_back("paint");
    }
    void OnWindowMoving(HWND, UINT, RECT*) override { m_calls.push_back("moving"); }
    void OnWindowMove(HWND, int, int) override { m_calls.push_back("move"); }
    // Records the hook, then calls the base hook so its own handling of the sizing rectangle still
    // runs.
    void OnWindowSizing(HWND window, UINT edge, RECT* rect) override {
        m_calls.push_back("sizing");
        CBaseWindow::OnWindowSizing(window, edge, rect);
    }
    void OnWindowSize(HWND, int width, int height) override {
        m_lastSize = {width, height};
        m_calls.push_back("size");
    }
    // 24 is the wParam that HooksReachTheListener sends with WM_DISPLAYCHANGE, so the entry also
    // shows that the depth is read from wParam.
    void OnWindowDisplayChange(HWND, UINT bpp, int, int) override {
        if (bpp == 24)
            m_calls.push_back("display");
    }
    // The test sends WM_SETFOCUS with wParam 0, so the window's own handle must arrive in the
    // middle argument for the call to count; OnWindowKillFocus below works the same way.
    void OnWindowSetFocus(HWND, HWND self, HWND) override {
        if (self == m_hWnd)
            m_calls.push_back("setfocus");
    }
    void OnWindowKillFocus(HWND, HWND self, HWND) override {
        if (self == m_hWnd)
            m_calls.push_back("killfocus");
    }
    void OnWindowActivate(HWND, UINT, BOOL, HWND) override { m_calls.push_back("activate"); }
    void OnWindowEnable(HWND, BOOL) override { m_calls.push_back("enable"); }
    void OnWindowShow(HWND, BOOL, UINT) override { m_calls.push_back("show"); }

    // An outer message whose handler sends a nested one that clears the flag.
    void OnKeyDown(UINT, UINT, UINT) override {
        ::SendMessageW(m_hWnd, WM_KEYUP, 0, 0);
        // The nested WM_KEYUP cleared the flag in its own dispatch, so reading TRUE here shows the
        // outer message's flag was put back when that send returned.
        m_flagAfterNestedSend = IsMsgHandled();
    }
    void OnKeyUp(UINT, UINT, UINT) override { SetMsgHandled(FALSE); }

    // Counts the message, then returns the base filter's answer unchanged, so counting does not
    // change how the message is treated.
    BOOL PreTranslateMessage(MSG* msg) override {
        if (msg->hwnd == m_hWnd)
            ++m_filtered;
        return CBaseWindow::PreTranslateMessage(msg);
    }

    // Linear search: only whether the name is present matters, not its position or how often it
    // occurs.
    bool Called(const char* name) const {
        for (const auto& c : m_calls)
            if (c == name)
                return true;
        return false;
    }
};

TEST(CBaseWindow, ClassStylesAndTheInitialRectangle) {
    CRecordingWindow window;
    RECT r = {100, 100, 300, 200};
    // Style 0 with the caller's rectangle; the class name, class style bits and black brush
    // checked below come from the framework, not from this call.
    ASSERT_NE(window.Create(nullptr, &r, L"base", 0), nullptr);
    wchar_t cls[32] = {};
    GetClassNameW(window, cls, 32);
    EXPECT_STREQ(cls, L"BaseWindow");
    // Every bit of the mask must be set; other class style bits may be present too.
    EXPECT_EQ(GetClassLongPtrW(window, GCL_STYLE) & 0xB, 0xB);
    EXPECT_EQ(GetClassLongPtrW(window, GCLP_HBRBACKGROUND), LONG_PTR(GetStockObject(BLACK_BRUSH)));
    const DWORD frameStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    // Masked, so extra style bits the framework adds do not fail the check.
    EXPECT_EQ(window.GetStyle() & frameStyle, frameStyle);
    EXPECT_EQ(wintest::ExStyle(window) & (WS_EX_APPWINDOW | WS_EX_WINDOWEDGE),
              DWORD(WS_EX_APPWINDOW | WS_EX_WINDOWEDGE));
    // The hook's 0, 0, 640, 480 wins over the caller's rectangle.
    RECT w;
    ::GetWindowRect(window, &w);
    EXPECT_EQ(w.left, 0);
    EXPECT_EQ(w.top, 0);
    EXPECT_EQ(w.right, 640);
    EXPECT_EQ(w.bottom, 480);
    EXPECT_TRUE(window.Called("create"));
    window.DestroyWindow();
    // A quit message is expected once the window is destroyed; it is taken here so that it does
    // not reach later tests on this thread.
    EXPECT_TRUE(wintest::TakeQuit());
}

TEST(CBaseWindow, FixedMessageResults) {
    CRecordingWindow window;
    ASSERT_NE(window.CreateEx(), nullptr);
    RECT rect = {0, 0, 10, 10};
    HELPINFO help = {};
    help.cbSize = sizeof(help);
    struct Case {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT expected;
    };
    // Each message with the result the window must return. The handled ones answer 1 or
    // MA_ACTIVATE, while WM_TIMER and WM_CHAR answer 0.
    const Case cases[] = {
        {WM_MOUSEACTIVATE, WPARAM(HWND(window)), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN), MA_ACTIVATE},
        {WM_HELP, 0, LPARAM(&help), 1},
        {WM_MOVING, WMSZ_LEFT, LPARAM(&rect), 1},
        {WM_SIZING, WMSZ_RIGHT, LPARAM(&rect), 1},
        {WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0, 1},
        {WM_TIMER, 5, 0, 0},
        {WM_CHAR, 'a', 1, 0},
    };
    // The streamed message number identifies which case failed.
    for (const Case& c : cases)
        EXPECT_EQ(window.SendMessage(c.message, c.wParam, c.lParam), c.expected) << "message " << c.message;
    // Only map id 0 is handled.
    LRESULT result = -5;
    // Map id 1 has no entries, so the call returns FALSE and leaves result at its earlier value of
    // -5.
    EXPECT_FALSE(window.ProcessWindowMessage(window, WM_MOUSEACTIVATE, 0, 0, result, 1));
    EXPECT_EQ(result, -5);
    window.DestroyWindow();
    wintest::TakeQuit();
}

TEST(CBaseWindow, HooksReachTheListener) {
    CRecordingWindow window;
    ASSERT_NE(window.CreateEx(), nullptr);
    window.ShowWindow(SW_SHOW);
    window.UpdateWindow();
    // Pump runs the messages queued by showing and updating the window before the direct sends
    // below.
    wintest::Pump();
    // Moving to 20, 30 and resizing to 300 by 200 produces the "move" and "size" hooks.
    window.SetWindowPos(nullptr, 20, 30, 300, 200, SWP_NOZORDER);
    RECT rect = {0, 0, 50, 50};
    window.SendMessage(WM_MOVING, WMSZ_LEFT, LPARAM(&rect));
    window.SendMessage(WM_SIZING, WMSZ_LEFT, LPARAM(&rect));
    // MAKELPARAM(123, 45) puts the width in the low word and the height in the high word. The hook
    // receives 123 and 45, and SIZE_RESTORED in wParam is not passed on.
    window.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(123, 45));
    window.SendMessage(WM_DISPLAYCHANGE, 24, MAKELPARAM(1280, 1024));
    window.SendMessage(WM_SETFOCUS, 0, 0);
    window.SendMessage(WM_KILLFOCUS, 0, 0);
    window.SendMessage(WM_ACTIVATE, WA_ACTIVE, 0);
    window.SendMessage(WM_ENABLE, TRUE, 0);
    // Invalidates without erasing; UpdateWindow then sends WM_PAINT at once, so "paint" is
    // recorded before the checks.
    window.InvalidateRect(nullptr, FALSE);
    window.UpdateWindow();
    for (const char* hook : {"create", "show", "move", "moving", "sizing", "size", "display", "setfocus", "killfocus",
                             "activate", "enable", "paint"})
        EXPECT_TRUE(window.Called(hook)) << hook;
    // WM_SIZE passes the client size without its type.
    EXPECT_EQ(window.m_lastSize.cx, 123);
    EXPECT_EQ(window.m_lastSize.cy, 45);

    // WM_CLOSE asks first: anything but 1 keeps the window.
    window.m_canClose = 0;
    // With m_canClose at 0 the close is refused: the window stays, and OnWindowClose is never
    // reached.
    window.SendMessage(WM_CLOSE);
    EXPECT_TRUE(window.IsWindow());
    EXPECT_FALSE(window.Called("close"));
    window.m_canClose = 1;
    window.SendMessage(WM_CLOSE);
    // With m_canClose at 1 the same message destroys the window before SendMessage returns.
    EXPECT_FALSE(window.IsWindow());
    EXPECT_TRUE(window.Called("close"));
    EXPECT_TRUE(window.Called("destroy"));
    // Destruction also clears the object's handle.
    EXPECT_EQ(window.m_hWnd, nullptr);
    wintest::TakeQuit();
}

TEST(CBaseWindow, NestedSendKeepsTheOuterHandledFlag) {
    CRecordingWindow window;
    ASSERT_NE(window.CreateEx(), nullptr);
    // A nested send must not leave the outer message's handled flag cleared.
    window.SendMessage(WM_KEYDOWN, 'A', 1);
    EXPECT_TRUE(window.m_flagAfterNestedSend);
    window.DestroyWindow();
    wintest::TakeQuit();
}

TEST(CBaseWindow, ClosingEndsTheThreadLoopWithCodeZero) {
    int code = -1, filtered = 0;
    std::vector<std::string> calls;
    ASSERT_TRUE(wintest::RunOnThread([&] {
        CMessageLoop loop;
        // The loop is registered before the window exists and removed only after the window object
        // is gone at the closing brace.
        _Module.AddMessageLoop(&loop);
        {
            CRecordingWindow window;
            window.CreateEx();
            // WM_USER + 5 has no hook; it only has to pass through PreTranslateMessage.
            window.PostMessage(WM_USER + 5);  // seen by the window's message filter
            window.PostMessage(WM_CLOSE);
            // Run returns once the window closed by the posted WM_CLOSE ends the loop; the test
            // expects exit code 0.
            code = loop.Run();
            // Copied out here because the window object is destroyed at the closing brace.
            filtered = window.m_filtered;
            calls = window.m_calls;
        }
        _Module.RemoveMessageLoop();
    }));
    EXPECT_EQ(code, 0);
    EXPECT_GE(filtered, 1);
    // The close hooks come before "destroy", which must be the last entry.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.back(), "destroy");
}

TEST(CBaseWindow, DestructorReturnsOnceTheWindowIsGone) {
    // Allocated on the heap so that a thread other than the window's can delete it.
    auto* window = new CBaseWindow;
    // Manual reset and initially unsignalled; the UI thread sets it once the window exists.
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> deleted{false};
    std::atomic<HWND> hWnd{nullptr};
    HANDLE uiThread = nullptr;
    // Lives on this test's stack and is passed by pointer; the frame outlives the UI thread
    // because the test waits for that thread before returning.
    struct Ui {
        CBaseWindow* window;
        HANDLE ready;
        std::atomic<HWND>* hWnd;
    } ui{window, ready, &hWnd};
    uiThread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* u = static_cast<Ui*>(p);
            CMessageLoop loop;
            _Module.AddMessageLoop(&loop);
            *u->hWnd = u->window->CreateEx();
            // Set only after the handle has been stored, so after the wait the main thread reads a
            // filled-in value.
            SetEvent(u->ready);
            // Runs until the posted WM_CLOSE ends the loop; its code becomes the thread's exit
            // code.
            int code = loop.Run();
            _Module.RemoveMessageLoop();
            return DWORD(code);
        },
        &ui, 0, nullptr);
    ASSERT_NE(uiThread, nullptr);
    ASSERT_EQ(WaitForSingleObject(ready, 30000), WAIT_OBJECT_0);
    ASSERT_NE(hWnd.load(), nullptr);

    struct Del {
        CBaseWindow* window;
        std::atomic<bool>* deleted;
    } del{window, &deleted};
    HANDLE deleter = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* d = static_cast<Del*>(p);
            // The delete runs on a third thread, neither the window's thread nor the test's, so it
            // can block while the test goes on.
            delete d->window;
            *d->deleted = true;
            return 0;
        },
        &del, 0, nullptr);
    ASSERT_NE(deleter, nullptr);
    // While the window exists on its own thread the destructor keeps waiting.
    EXPECT_EQ(WaitForSingleObject(deleter, 200), DWORD(WAIT_TIMEOUT));
    // Together with the timed-out 200 ms wait, this shows the destructor is still blocked while
    // the window lives on its own thread.
    EXPECT_FALSE(deleted.load());
    // Closing the window on its thread lets the destructor return and ends that thread's loop.
    PostMessageW(hWnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(deleter, 30000), WAIT_OBJECT_0);
    EXPECT_TRUE(deleted.load());
    // The UI thread's loop must end as well, after which its handle is closed.
    EXPECT_EQ(WaitForSingleObject(uiThread, 30000), WAIT_OBJECT_0);
    CloseHandle(deleter);
    CloseHandle(uiThread);
    CloseHandle(ready);
}

TEST(CBaseWindow, DestructorReturnsWhenTheWindowsThreadEnded) {
    auto* window = new CBaseWindow;
    HWND hWnd = nullptr;
    // The thread ends without destroying its window.
    ASSERT_TRUE(wintest::RunOnThread([&] { hWnd = window->CreateEx(); }));
    // The creating thread has already returned, so the window went away with it.
    ASSERT_NE(hWnd, nullptr);
    // The delete runs on yet another thread and must return rather than wait for a window that is
    // already gone.
    bool deleted = wintest::RunOnThread([&] { delete window; });
    EXPECT_TRUE(deleted);
    // The handle no longer names a window.
    EXPECT_FALSE(IsWindow(hWnd));
}

TEST(CBaseWindow, DestructorDestroysAWindowOfItsOwnThread) {
    HWND hWnd = nullptr;
    {
        CRecordingWindow window;
        // Created on this thread and never destroyed explicitly; the destructor at the closing
        // brace destroys it.
        hWnd = window.CreateEx();
        ASSERT_NE(hWnd, nullptr);
    }
    EXPECT_FALSE(IsWindow(hWnd));
    // Destruction leaves a quit message, as in the other tests; it is taken here so later tests do
    // not see it.
    wintest::TakeQuit();
}

}  // namespace

/*
 * Tests CFullScreenView against a TestOwner that records each callback it receives. Entering full
 * screen moves the view from the owner's normal host into the full-screen host sized to the
 * monitor, and leaving moves it back. The normal host's topmost state follows the AlwaysOnTop
 * setting. The fixture builds the owner, both hosts, the view and a CFullScreenCompanion whose
 * mode follows the owner's; TearDown restores the setting and destroys the view before the hosts.
 * CFullScreenViewTestAccess reads the view's private host, timer ids and command flag for the
 * checks.
 */
#include "services/FullScreenView.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <vector>

#include "services/MonitorUtil.h"
#include "services/RectUtil.h"
#include "services/ZDSettings.h"
#include "tests/support/WindowTestSupport.h"

// What the tests read of a view beyond its public face.
struct CFullScreenViewTestAccess {
    // The view keeps the normal host here even while it sits in the full-screen host, as the first
    // test checks.
    static HWND HostWindow(const CFullScreenView& view) { return view.hostWindow; }
    // The id SetTimer gave timer 101 to 105, 0 while it does not run.
    static UINT_PTR TimerId(const CFullScreenView& view, UINT_PTR timer) { return view.TimerId(timer); }
    // WM_COMMAND handling resets this flag to 0, as InputReachesTheOwner checks.
    static int CommandFlag(const CFullScreenView& view) { return view.commandFlag; }
};

namespace {

using HostTraits = CWinTraits<WS_POPUP | WS_CLIPCHILDREN, 0>;

// One bare popup class serves for both hosts; WS_CLIPCHILDREN keeps a host from painting over the
// view.
class HostWindow : public CWindowImpl<HostWindow, CWindow, HostTraits> {
public:
    WINUI_DECLARE_WND_CLASS_EX(L"LumoTestHost", 0, COLOR_WINDOW + 1)
};

// An owner that records what reaches it.
class TestOwner : public CFullScreenOwner {
public:
    HostWindow normal;
    HostWindow full;
    // Makes GetNormalHostWindow return null, so a test can check that toggling changes nothing
    // without a host.
    bool hostsGone = false;

    // Each handler appends what it received, so the tests can compare exact sequences rather than
    // counts alone.
    std::vector<UINT_PTR> timers;
    std::vector<UINT> commands;
    std::vector<UINT> keysDown;
    std::vector<UINT> keysUp;
    std::vector<UINT> hScrolls;
    std::vector<UINT> vScrolls;
    int toggled = 0;
    int viewEvents = 0;
    int messagesA = 0;
    int messagesB = 0;

    HWND GetNormalHostWindow() override { return hostsGone ? nullptr : normal.m_hWnd; }
    HWND GetFullScreenHostWindow() override { return full.m_hWnd; }
    void OnFullScreenToggled(int) override { toggled++; }
    void OnViewEvent(CFullScreenView*) override { viewEvents++; }
    void OnViewMessageA(int) override { messagesA++; }
    void OnViewMessageB(int) override { messagesB++; }
    void OnTimer(UINT_PTR id) override { timers.push_back(id); }
    void OnCommand(UINT, UINT id, HWND) override { commands.push_back(id); }
    void OnKeyDown(UINT key, UINT, UINT) override { keysDown.push_back(key); }
    void OnKeyUp(UINT key, UINT, UINT) override { keysUp.push_back(key); }
    void OnHScroll(UINT code, UINT, HWND) override { hScrolls.push_back(code); }
    void OnVScroll(UINT code, UINT, HWND) override { vScrolls.push_back(code); }
};

RECT WindowRectOf(HWND window) {
    RECT r = {};
    GetWindowRect(window, &r);
    return r;
}

bool SameRect(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

std::string Describe(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

bool IsTopmost(HWND window) { return (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

// Gives an empty rectangle when no primary monitor is found, which the first test rejects through
// its width check.
RECT PrimaryRect() {
    HMONITOR primary = nullptr;
    RECT r = {};
    if (GetPrimaryMonitor(&primary) == MONITOR_OK)
        GetMonitorRect(primary, &r);
    return r;
}

class FullScreenViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SetAlwaysOnTop writes the per-user registry, so the value found here is restored in
        // TearDown.
        savedAlwaysOnTop = ZDSettings::Shared()->AlwaysOnTop();
        RECT ownerRect = MakeRectXYWH(40, 30, 300, 200);
        ASSERT_TRUE(owner.Create(nullptr, &ownerRect));
        RECT normalRect = MakeRectXYWH(120, 90, 400, 300);
        // The normal host starts visible at a known place so its rectangle can be compared after
        // leaving. The full host starts hidden and small, so the tests see it resized and shown.
        ASSERT_TRUE(owner.normal.Create(nullptr, &normalRect, L"normal host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN));
        RECT fullRect = MakeRectXYWH(0, 0, 50, 50);
        ASSERT_TRUE(owner.full.Create(nullptr, &fullRect, L"full host", WS_POPUP | WS_CLIPCHILDREN));
        RECT client = {};
        GetClientRect(owner.normal.m_hWnd, &client);
        // The view starts as a child of the normal host and fills its client area.
        ASSERT_TRUE(view.Create(owner.normal.m_hWnd, &client));
        // The tests expect companion.fullScreenMode to follow the owner's mode on each toggle.
        owner.companion = &companion;
        wintest::Pump();
    }

    void TearDown() override {
        SetAlwaysOnTop(savedAlwaysOnTop);
        // The view goes first so that it is destroyed on its own, whichever host is its parent at
        // that moment.
        view.DestroyWindow();
        owner.normal.DestroyWindow();
        owner.full.DestroyWindow();
        owner.DestroyWindow();
        wintest::TakeQuit();
    }

    // Writes the setting straight to the registry and asserts that ZDSettings::Shared() reports it
    // at once.
    static void SetAlwaysOnTop(bool on) {
        HKEY key;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Lumovane\\UserDefault", 0, nullptr, 0, KEY_WRITE,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        DWORD value = on ? 1 : 0;
        RegSetValueExW(key, L"AlwaysOnTop", 0, REG_DWORD, (const BYTE*)&value, sizeof value);
        RegCloseKey(key);
        ASSERT_EQ(ZDSettings::Shared()->AlwaysOnTop(), on);
    }

    TestOwner owner;
    CFullScreenCompanion companion;
    // Declared after owner, so the owner already exists when its address is handed to the view.
    CFullScreenView view{&owner};
    bool savedAlwaysOnTop = true;
};

TEST_F(FullScreenViewTest, EnterCoversTheMonitorAndLeaveRestoresTheNormalHost) {
    RECT ownerBefore = WindowRectOf(owner.m_hWnd);
    RECT normalBefore = WindowRectOf(owner.normal.m_hWnd);
    RECT monitor = PrimaryRect();
    ASSERT_GT(RectWidth(monitor), 0);

    view.ToggleFullScreen();
    wintest::Pump();
    EXPECT_EQ(owner.toggled, 1);
    EXPECT_EQ(owner.fullScreenMode, 1);
    EXPECT_EQ(companion.fullScreenMode, 1);
    EXPECT_EQ(CFullScreenViewTestAccess::HostWindow(view), owner.normal.m_hWnd);
    EXPECT_EQ(::GetParent(view), owner.full.m_hWnd);
    EXPECT_TRUE(SameRect(WindowRectOf(owner.full.m_hWnd), monitor)) << Describe(WindowRectOf(owner.full.m_hWnd));
    EXPECT_TRUE(SameRect(WindowRectOf(view.m_hWnd), monitor)) << Describe(WindowRectOf(view.m_hWnd));
    // On entry the owner's own rectangle is stored in savedWindowRect, which GetFullScreenRect
    // later uses to pick a monitor.
    EXPECT_TRUE(SameRect(owner.savedWindowRect, ownerBefore));
    EXPECT_TRUE(IsTopmost(owner.full.m_hWnd));
    EXPECT_TRUE(IsWindowVisible(owner.full.m_hWnd));
    EXPECT_FALSE(IsWindowVisible(owner.normal.m_hWnd));

    // Turning the setting off before leaving shows that the normal host comes back without
    // WS_EX_TOPMOST.
    SetAlwaysOnTop(false);
    view.ToggleFullScreen();
    wintest::Pump();
    EXPECT_EQ(owner.toggled, 2);
    EXPECT_EQ(owner.fullScreenMode, 0);
    EXPECT_EQ(companion.fullScreenMode, 0);
    EXPECT_EQ(::GetParent(view), owner.normal.m_hWnd);
    EXPECT_TRUE(SameRect(WindowRectOf(owner.normal.m_hWnd), normalBefore));
    RECT client = {};
    GetClientRect(owner.normal.m_hWnd, &client);
    // The client rectangle is mapped to screen coordinates in place, its two corners as two
    // POINTs, so it can be compared with GetWindowRect.
    MapWindowPoints(owner.normal.m_hWnd, nullptr, (POINT*)&client, 2);
    EXPECT_TRUE(SameRect(WindowRectOf(view.m_hWnd), client)) << Describe(WindowRectOf(view.m_hWnd));
    EXPECT_TRUE(IsWindowVisible(owner.normal.m_hWnd));
    EXPECT_FALSE(IsWindowVisible(owner.full.m_hWnd));
    EXPECT_FALSE(IsTopmost(owner.normal.m_hWnd));

    // With the setting on, the normal host comes back topmost.
    SetAlwaysOnTop(true);
    // EnterFullScreen and LeaveFullScreen return 1 on success and 0 when nothing was done.
    EXPECT_EQ(view.EnterFullScreen(0), 1);
    EXPECT_EQ(view.LeaveFullScreen(0), 1);
    EXPECT_TRUE(IsTopmost(owner.normal.m_hWnd));
}

TEST_F(FullScreenViewTest, FullScreenRectFollowsTheSavedRectangle) {
    RECT monitor = PrimaryRect();
    RECT out = {};
    EXPECT_EQ(view.GetFullScreenRect(nullptr), 0);
    // The centre, (200,150), lies on the primary monitor, whose origin is (0,0).
    owner.savedWindowRect = MakeRectXYWH(100, 100, 200, 100);
    EXPECT_EQ(view.GetFullScreenRect(&out), 1);
    EXPECT_TRUE(SameRect(out, monitor));
    // No monitor under the centre: the primary monitor.
    owner.savedWindowRect = MakeRectXYWH(-30000, -30000, 200, 100);
    out = RECT{};
    EXPECT_EQ(view.GetFullScreenRect(&out), 1);
    EXPECT_TRUE(SameRect(out, monitor));

    // A view without an owner still reports the primary monitor, but entering and leaving return 0
    // and ToggleFullScreen just returns.
    CFullScreenView lonely;
    out = RECT{};
    EXPECT_EQ(lonely.GetFullScreenRect(&out), 1);
    EXPECT_TRUE(SameRect(out, monitor));
    EXPECT_EQ(lonely.EnterFullScreen(0), 0);
    EXPECT_EQ(lonely.LeaveFullScreen(0), 0);
    lonely.ToggleFullScreen();
}

TEST_F(FullScreenViewTest, MissingHostsChangeNothing) {
    owner.hostsGone = true;
    view.ToggleFullScreen();
    // With no normal host the owner is never told of a toggle, and the view stays where it was.
    EXPECT_EQ(owner.toggled, 0);
    EXPECT_EQ(::GetParent(view), owner.normal.m_hWnd);
    EXPECT_EQ(view.LeaveFullScreen(0), 0);
    owner.hostsGone = false;

    // Once the full host is destroyed, its handle is dead; entering must fail and leave the
    // owner's mode and the view's parent unchanged.
    owner.full.DestroyWindow();
    EXPECT_EQ(view.EnterFullScreen(0), 0);
    EXPECT_EQ(owner.fullScreenMode, 0);
    EXPECT_EQ(::GetParent(view), owner.normal.m_hWnd);
}

TEST_F(FullScreenViewTest, TimersReachTheOwner) {
    // Arrays of member function pointers let one loop drive all five timers alike.
    void (CFullScreenView::*starts[])() = {&CFullScreenView::StartTimer101, &CFullScreenView::StartTimer102,
                                           &CFullScreenView::StartTimer103, &CFullScreenView::StartTimer104,
                                           &CFullScreenView::StartTimer105};
    void (CFullScreenView::*stops[])() = {&CFullScreenView::StopTimer101, &CFullScreenView::StopTimer102,
                                          &CFullScreenView::StopTimer103, &CFullScreenView::StopTimer104,
                                          &CFullScreenView::StopTimer105};
    for (int i = 0; i < 5; i++) {
        (view.*starts[i])();
        UINT_PTR id = CFullScreenViewTestAccess::TimerId(view, 101 + i);
        EXPECT_EQ(id, (UINT_PTR)(101 + i));
        (view.*starts[i])();  // a second start keeps the one timer
        EXPECT_EQ(CFullScreenViewTestAccess::TimerId(view, 101 + i), id);
    }
    // Generous watchdog: timer 104 fires every 3 s.
    std::set<UINT_PTR> seen;
    DWORD start = GetTickCount();
    // The loop ends once all five ids have been seen, or after 60 s. The set ignores repeat
    // firings of the faster timers.
    while (seen.size() < 5 && GetTickCount() - start < 60000) {
        // Sleeps up to 100 ms or until input arrives, so the loop does not spin while waiting for
        // WM_TIMER.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        wintest::Pump();
        seen.insert(owner.timers.begin(), owner.timers.end());
    }
    EXPECT_EQ(seen, (std::set<UINT_PTR>{101, 102, 103, 104, 105}));

    // Each stop clears the stored id, and a second stop must be harmless.
    for (int i = 0; i < 5; i++) {
        (view.*stops[i])();
        EXPECT_EQ(CFullScreenViewTestAccess::TimerId(view, 101 + i), 0u);
        (view.*stops[i])();
    }
    // A stopped timer no longer reaches the owner.
    EXPECT_FALSE(KillTimer(view.m_hWnd, 101));
}

TEST_F(FullScreenViewTest, InputReachesTheOwner) {
    // A nonzero flag lets the test see that forwarding WM_COMMAND clears it.
    view.SetCommandFlag(7);
    SendMessageW(view.m_hWnd, WM_COMMAND, MAKEWPARAM(42, BN_CLICKED), 0);
    EXPECT_EQ(owner.commands, std::vector<UINT>{42});
    EXPECT_EQ(CFullScreenViewTestAccess::CommandFlag(view), 0);
    SendMessageW(view.m_hWnd, WM_KEYDOWN, 'A', 1);
    // WM_SYSKEYDOWN also reaches OnKeyDown, so 'B' joins 'A' in keysDown.
    SendMessageW(view.m_hWnd, WM_SYSKEYDOWN, 'B', 1);
    SendMessageW(view.m_hWnd, WM_KEYUP, 'A', 1);
    EXPECT_EQ(owner.keysDown, (std::vector<UINT>{'A', 'B'}));
    EXPECT_EQ(owner.keysUp, std::vector<UINT>{'A'});
    SendMessageW(view.m_hWnd, WM_HSCROLL, SB_LINELEFT, 0);
    SendMessageW(view.m_hWnd, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(owner.hScrolls, std::vector<UINT>{SB_LINELEFT});
    EXPECT_EQ(owner.vScrolls, std::vector<UINT>{SB_PAGEDOWN});
    SendMessageW(view.m_hWnd, WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
    SendMessageW(view.m_hWnd, WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
    // A button press and a double-click each count as one view event.
    EXPECT_EQ(owner.viewEvents, 2);
    EXPECT_EQ(SendMessageW(view.m_hWnd, WM_RBUTTONUP, 0, 0), 0);
    EXPECT_EQ(SendMessageW(view.m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0), 0);
    // Between them, right button up and the wheel raise messagesA and messagesB once each.
    EXPECT_EQ(owner.messagesA, 1);
    EXPECT_EQ(owner.messagesB, 1);

    // Calling the forwarding methods directly on an ownerless view must simply return, and the
    // fixture's owner still holds only its one command.
    CFullScreenView lonely;
    lonely.OnCommand(0, 1, nullptr);
    lonely.ForwardTimer(101);
    lonely.ForwardKeyDown('A', 1, 0);
    EXPECT_EQ(owner.commands.size(), 1u);
}

}  // namespace

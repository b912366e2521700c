// The converter's frame base under real windows: client size, topmost, icon,
// the repeated create, SetClientSize and a failing creation.
#include <gtest/gtest.h>
#include <windows.h>

#include "tests/support/WindowTestSupport.h"
#include "app/CConvertBaseFrame.h"
#include "app/resource.h"
#include "winui/CAppModule.h"

namespace {

void DropQuit() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

// The main window's own rules on top of the frame base: no maximize box and a
// size that border dragging cannot change.
class CFixedFrame : public CConvertBaseFrame {
public:
    void OnWindowCreate(HWND window, CREATESTRUCTW* create) override {
        ModifyStyle(WS_MAXIMIZEBOX, 0, SWP_FRAMECHANGED);
        CConvertBaseFrame::OnWindowCreate(window, create);
    }
    void OnWindowSizing(HWND window, UINT, RECT* rect) override {
        RECT fixed;
        ::GetWindowRect(m_hWnd, &fixed);
        rect->right = rect->left + (fixed.right - fixed.left);
        rect->bottom = rect->top + (fixed.bottom - fixed.top);
    }
    const RECT& CreationRect() const { return m_createRect; }
};

SIZE ClientSize(HWND hWnd) {
    RECT r;
    GetClientRect(hWnd, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

TEST(CConvertBaseFrame, TopmostWithTheClientSizeAsked) {
    CFixedFrame frame;
    RECT r = {0, 0, 820, 432};
    ASSERT_EQ(frame.CreateOnMonitor(&r), 1);
    frame.ShowWindow(SW_SHOWNOACTIVATE);
    SIZE client = ClientSize(frame);
    EXPECT_EQ(client.cx, 820);
    EXPECT_EQ(client.cy, 432);
    EXPECT_TRUE(wintest::ExStyle(frame) & WS_EX_TOPMOST);
    EXPECT_FALSE(frame.GetStyle() & WS_MAXIMIZEBOX);
    // From the 640 x 480 start there is no room to centre 820 pixels: left edge at 0.
    RECT w;
    ::GetWindowRect(frame, &w);
    EXPECT_EQ(w.left, 0);
    EXPECT_GE(w.top, 0);
    HICON large = LoadIconW(_Module.GetResourceInstance(), MAKEINTRESOURCEW(IDI_FRAME_LARGE));
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(HICON(frame.SendMessage(WM_GETICON, ICON_BIG)), large);
    EXPECT_NE(GetClassLongPtrW(frame, GCLP_HICONSM), 0);

    // Dragging a border: the sizing rectangle comes back at the window's size.
    RECT drag = w;
    drag.right += 150;
    drag.bottom += 90;
    EXPECT_EQ(frame.SendMessage(WM_SIZING, WMSZ_BOTTOMRIGHT, LPARAM(&drag)), 1);
    EXPECT_EQ(drag.right - drag.left, w.right - w.left);
    EXPECT_EQ(drag.bottom - drag.top, w.bottom - w.top);
    client = ClientSize(frame);
    EXPECT_EQ(client.cx, 820);
    EXPECT_EQ(client.cy, 432);

    // A second create changes nothing, not even the stored rectangle.
    RECT other = {0, 0, 300, 200};
    EXPECT_EQ(frame.CreateWithRect(&other), 1);
    EXPECT_EQ(frame.CreationRect().right, 820);
    EXPECT_EQ(ClientSize(frame).cx, 820);

    // SetClientSize keeps the centre and the z-order.
    RECT before;
    ::GetWindowRect(frame, &before);
    frame.SetClientSize(400, 300);
    client = ClientSize(frame);
    EXPECT_EQ(client.cx, 400);
    EXPECT_EQ(client.cy, 300);
    RECT after;
    ::GetWindowRect(frame, &after);
    EXPECT_NEAR((after.left + after.right) / 2, (before.left + before.right) / 2, 1);
    EXPECT_NEAR((after.top + after.bottom) / 2, (before.top + before.bottom) / 2, 1);
    EXPECT_TRUE(wintest::ExStyle(frame) & WS_EX_TOPMOST);
    frame.DestroyWindow();
    DropQuit();
}

TEST(CConvertBaseFrame, FrameDefaultsApplyWhenStylesAreZero) {
    CConvertBaseFrame frame;
    RECT r = {0, 0, 320, 200};
    ASSERT_EQ(frame.CreateWithRect(&r), 1);
    EXPECT_EQ(frame.GetStyle() & 0x06CF0000, 0x06CF0000u);
    EXPECT_EQ(wintest::ExStyle(frame) & 0x00040100, 0x00040100u);
    frame.DestroyWindow();
    DropQuit();
}

TEST(CConvertBaseFrame, WithoutARectangleTheInitialSizeStays) {
    CConvertBaseFrame frame;
    ASSERT_EQ(frame.CreateWithRect(nullptr), 1);
    RECT w;
    ::GetWindowRect(frame, &w);
    EXPECT_EQ(w.right - w.left, 640);
    EXPECT_EQ(w.bottom - w.top, 480);
    EXPECT_TRUE(wintest::ExStyle(frame) & WS_EX_TOPMOST);
    frame.DestroyWindow();
    DropQuit();
}

// A window whose WM_CREATE fails.
class CFailingFrame : public CConvertBaseFrame {
public:
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD id = 0) override {
        if (uMsg == WM_CREATE) {
            lResult = -1;
            return TRUE;
        }
        return CConvertBaseFrame::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, id);
    }
};

TEST(CConvertBaseFrame, FailedCreationReturnsZero) {
    CFailingFrame frame;
    RECT r = {0, 0, 820, 432};
    HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    EXPECT_EQ(frame.CreateOnMonitorRect(&r, primary), 0);
    EXPECT_EQ(frame.CreateOnMonitor(&r), 0);
    EXPECT_EQ(frame.m_hWnd, nullptr);
    DropQuit();
}

}  // namespace

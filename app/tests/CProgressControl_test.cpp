// The progress bar and the blue view under real windows.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include "app/CProgressControl.h"
#include "app/CZDAirplayConvertView.h"
#include "app/tests/AppTestSupport.h"
#include "tests/support/ScreenCapture.h"

namespace {

// Checks the registered class name and the reported range. Out-of-range positions are clamped: -5
// reads back as 0 and 150 as 100.
TEST(CProgressControl, RangeAndClampedPositions) {
    apptest::CHostWindow host;
    RECT r = {50, 50, 450, 150};
    ASSERT_NE(host.Create(nullptr, &r), nullptr);
    CProgressControl progress;
    RECT pr = {10, 10, 390, 34};
    ASSERT_NE(progress.Create(host, &pr, nullptr, 0x52000000, WS_EX_CONTROLPARENT), nullptr);
    wchar_t cls[64] = {};
    GetClassNameW(progress, cls, 64);
    EXPECT_STREQ(cls, L"ZDProgressControl");
    progress.SetRange(0, 100);
    progress.SetPos(0);
    PBRANGE range = {};
    progress.SendMessage(PBM_GETRANGE, FALSE, LPARAM(&range));
    EXPECT_EQ(range.iLow, 0);
    EXPECT_EQ(range.iHigh, 100);
    EXPECT_EQ(progress.SendMessage(PBM_GETPOS), 0);
    struct Case {
        int set, shown;
    };
    const Case cases[] = {{42, 42}, {-5, 0}, {100, 100}, {150, 100}, {99, 99}};
    for (const Case& c : cases) {
        progress.SetPos(c.set);
        EXPECT_EQ(progress.SendMessage(PBM_GETPOS), c.shown) << c.set;
    }
    // Style 0 takes the control traits.
    CProgressControl plain;
    RECT r2 = {10, 50, 390, 70};
    ASSERT_NE(plain.Create(host, &r2), nullptr);
    // A control created without style arguments must still have every bit of 0x56000000 set.
    EXPECT_EQ(plain.GetStyle() & 0x56000000, 0x56000000u);
    host.DestroyWindow();
}

// The view spans 10 to 190 by 10 to 130 in the host, a 180 by 120 client area, captured from
// screen coordinates.
TEST(CZDAirplayConvertView, PaintsItsClientAreaBlue) {
    apptest::CHostWindow host;
    RECT r = {1000, 800, 1260, 1000};  // a corner other window tests leave free
    ASSERT_NE(host.Create(nullptr, &r), nullptr);
    CZDAirplayConvertView view;
    RECT vr = {10, 10, 190, 130};
    ASSERT_NE(view.Create(host, &vr), nullptr);
    MSG msg = {};
    // An empty message is not taken by the view.
    EXPECT_FALSE(view.PreTranslateMessage(&msg));
    view.UpdateWindow();
    apptest::Pump();
    RECT screen;
    view.GetClientRect(&screen);
    MapWindowPoints(view, nullptr, reinterpret_cast<POINT*>(&screen), 2);
    screencap::Capture cap = screencap::Grab(screen);
    screencap::SavePng(cap, screencap::BuildFolderFile(L"app_test_blue_view.png"));
    ASSERT_EQ(cap.width, 180);
    // Every seventh pixel is sampled; ASSERT stops at the first wrong pixel instead of flooding
    // the output.
    for (int y = 0; y < cap.height; y += 7) {
        for (int x = 0; x < cap.width; x += 7)
            ASSERT_EQ(cap.At(x, y), 0x0000FFu) << x << "," << y;
    }
    // The far corner, x 179, falls between the samples (the last sampled x is 175), so it is
    // checked on its own.
    EXPECT_EQ(cap.At(179, 119), 0x0000FFu);
    host.DestroyWindow();
}

}  // namespace

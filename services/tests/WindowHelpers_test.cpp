/*
 * Drives the window, monitor, font and bitmap helpers against a real top-level window, the
 * attached monitors, GDI and GDI+. WindowTest creates a captioned, sizable 640 x 480 window for
 * each test and pumps its messages so the geometry is settled before it is measured. GdiplusTest
 * starts GDI+ around each test that decodes bitmaps. Expected window rectangles are derived from
 * the frame size the system reports, not from fixed pixel values.
 */
#include <windows.h>
#include <string.h>

#include <gdiplus.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "services/BitmapLoader.h"
#include "services/FontUtil.h"
#include "services/MonitorUtil.h"
#include "services/RectUtil.h"
#include "services/WindowGeometry.h"

namespace {

// A 3 x 2 red RGBA PNG.
const unsigned char kPng[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
                              0x52, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x9d,
                              0x74, 0x66, 0x1a, 0x00, 0x00, 0x00, 0x11, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
                              0xcf, 0xc0, 0xf0, 0x1f, 0x86, 0x19, 0x90, 0x39, 0x00, 0x9b, 0x7e, 0x0b, 0xf5, 0x72, 0xb0,
                              0xb9, 0x3c, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// Drains every pending message for this thread, so show and size messages are handled before the
// window is measured.
void PumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// A captioned, sizable top-level window at 0, 0, 640 x 480.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"LumoHelperTestWindow";
        wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
        // A second registration in the same process fails because the class already exists, but
        // CreateWindowExW still finds the class, so the result is not checked.
        RegisterClassW(&wc);
        window = CreateWindowExW(0, wc.lpszClassName, L"helper test", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr,
                                 nullptr, wc.hInstance, nullptr);
        ASSERT_NE(nullptr, window);
        // Shows the window without taking focus from whatever is active.
        ShowWindow(window, SW_SHOWNOACTIVATE);
        PumpMessages();
    }
    void TearDown() override {
        // Skipped when a test has already destroyed the window and cleared the handle.
        if (window)
            DestroyWindow(window);
        PumpMessages();
    }

    HWND window = nullptr;
};

class GdiplusTest : public ::testing::Test {
protected:
    void SetUp() override {
        Gdiplus::GdiplusStartupInput input;
        // GDI+ must be started before any Bitmap is made; the token is handed back to
        // GdiplusShutdown.
        ASSERT_EQ(Gdiplus::Ok, Gdiplus::GdiplusStartup(&token, &input, nullptr));
    }
    void TearDown() override { Gdiplus::GdiplusShutdown(token); }

    ULONG_PTR token = 0;
};

// A failed GetObjectW leaves the record all zeros, which makes the checks on the face name and
// height fail.
LOGFONTW FontRecord(HFONT font) {
    LOGFONTW record = {};
    GetObjectW(font, sizeof record, &record);
    return record;
}

}  // namespace

TEST_F(WindowTest, ClientSizeIsExactAfterSetWindowPos) {
    RECT wanted = MakeRectXYWH(0, 0, 820, 432);
    RECT target = WindowRectForClientSize(window, wanted);
    // Centred on a window at 0, 0 it would start left of the screen: moved to 0.
    RECT before, client;
    GetWindowRect(window, &before);
    GetClientRect(window, &client);
    // Window height is the client height plus the frame: the window's height minus its client
    // height before resizing.
    LONG height = 432 + RectHeight(before) - RectHeight(client);
    EXPECT_EQ(0, target.left);
    // Vertically centred on the old window; the left edge is clamped at 0, because centring the
    // wider window would put it left of the screen.
    EXPECT_EQ(RectCenterY(before) - (LONG)(height * 0.5), target.top);
    EXPECT_EQ(height, RectHeight(target));
    RECT tall = WindowRectForClientSize(window, MakeRectXYWH(0, 0, 100, 900));
    // A 900-high client would push the top above the screen, so top is clamped to 0 while left
    // stays centred.
    EXPECT_EQ(0, tall.top);
    EXPECT_EQ(RectCenterX(before) - (LONG)(RectWidth(tall) * 0.5), tall.left);

    ASSERT_TRUE(SetWindowPos(window, nullptr, target.left, target.top, RectWidth(target), RectHeight(target),
                             SWP_NOZORDER | SWP_NOACTIVATE));
    PumpMessages();
    GetClientRect(window, &client);
    EXPECT_EQ(820, RectWidth(client));
    EXPECT_EQ(432, RectHeight(client));

    // Gives only a size at the origin: the 5, 5 offset is dropped. The width is 100 plus the
    // frame, which equals the 820-wide target minus 720.
    RECT size = WindowSizeForClientSize(window, MakeRectXYWH(5, 5, 100, 50));
    EXPECT_EQ(0, size.left);
    EXPECT_EQ(RectWidth(target) - 720, size.right);

    // A smaller client keeps the window's centre.
    RECT now;
    GetWindowRect(window, &now);
    RECT smaller = WindowRectForClientSize(window, MakeRectXYWH(0, 0, 400, 200));
    // Halving an odd width or height rounds, so the centres may differ by one pixel.
    EXPECT_NEAR(RectCenterX(now), RectCenterX(smaller), 1);
    EXPECT_NEAR(RectCenterY(now), RectCenterY(smaller), 1);
}

TEST_F(WindowTest, PlacementHelpers) {
    // Takes left, top, width and height; the moves below keep the other pair unchanged.
    ASSERT_TRUE(SetWindowBounds(window, 10, 20, 300, 200));
    RECT r;
    GetWindowRect(window, &r);
    EXPECT_EQ(10, r.left);
    EXPECT_EQ(20, r.top);
    EXPECT_EQ(300, RectWidth(r));
    ASSERT_TRUE(MoveWindowTo(window, 30, 40));
    GetWindowRect(window, &r);
    EXPECT_EQ(30, r.left);
    EXPECT_EQ(300, RectWidth(r));
    ASSERT_TRUE(ResizeWindowTo(window, 250, 150));
    GetWindowRect(window, &r);
    EXPECT_EQ(30, r.left);
    EXPECT_EQ(150, RectHeight(r));

    HWND gone = window;
    DestroyWindow(window);
    // Cleared so that TearDown does not destroy the window a second time.
    window = nullptr;
    RECT zero = EmptyRect();
    RECT result = WindowRectForClientSize(gone, MakeRectXYWH(0, 0, 100, 100));
    // A destroyed or null window gives the empty rectangle, compared byte by byte.
    EXPECT_EQ(0, memcmp(&zero, &result, sizeof zero));
    result = WindowSizeForClientSize(nullptr, MakeRectXYWH(0, 0, 100, 100));
    EXPECT_EQ(0, memcmp(&zero, &result, sizeof zero));
    EXPECT_FALSE(MoveWindowTo(gone, 0, 0));
    EXPECT_FALSE(SetWindowBounds(nullptr, 0, 0, 1, 1));
}

TEST(Monitors, PrimaryMonitorAndRectangles) {
    EXPECT_EQ(MONITOR_ERROR_NULL, GetPrimaryMonitor(nullptr));
    RECT untouched = {1, 2, 3, 4};
    // A null argument returns the error and leaves the output rectangle as it was.
    EXPECT_EQ(MONITOR_ERROR_NULL, GetMonitorRect(nullptr, &untouched));
    EXPECT_EQ(1, untouched.left);
    EXPECT_EQ(4, untouched.bottom);
    EXPECT_EQ(MONITOR_ERROR_NULL, GetMonitorWorkArea(nullptr, &untouched));
    EXPECT_EQ(2, untouched.top);

    HMONITOR primary = nullptr;
    ASSERT_EQ(MONITOR_OK, GetPrimaryMonitor(&primary));
    ASSERT_NE(nullptr, primary);
    RECT screen;
    ASSERT_EQ(MONITOR_OK, GetMonitorRect(primary, &screen));
    // The primary monitor's rectangle matches the primary screen size the system reports.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), RectWidth(screen));
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), RectHeight(screen));
    EXPECT_EQ(MONITOR_ERROR_NULL, GetMonitorRect(primary, nullptr));

    int isPrimary = -5;
    EXPECT_EQ(MONITOR_OK, IsPrimaryMonitor(primary, &isPrimary));
    EXPECT_EQ(1, isPrimary);
    EXPECT_EQ(MONITOR_ERROR_NULL, IsPrimaryMonitor(primary, nullptr));

    MONITORINFOEXW info;
    EXPECT_EQ(MONITOR_OK, QueryMonitorInfo(primary, &info));
    EXPECT_EQ(sizeof(MONITORINFOEXW), info.cbSize);
    EXPECT_EQ(MONITOR_ERROR_NULL, QueryMonitorInfo(nullptr, &info));

    std::vector<HMONITOR> all = {nullptr, nullptr, nullptr};
    EXPECT_EQ(MONITOR_OK, EnumAllMonitors(all));
    ASSERT_FALSE(all.empty());
    EXPECT_NE(all.end(), std::find(all.begin(), all.end(), primary));

    // A marker value, so that the later checks only pass if each call writes its output.
    HMONITOR found = (HMONITOR)(LONG_PTR)-1;  // overwritten even when not NULL on entry
    // A point this far off every monitor falls back to the primary monitor.
    EXPECT_EQ(MONITOR_OK, MonitorFromPointOrPrimary(MakePoint(-50000, -50000), &found));
    EXPECT_EQ(primary, found);
    EXPECT_EQ(MONITOR_OK, MonitorFromWindowOrPrimary(nullptr, &found));
    EXPECT_NE(nullptr, found);
    // A null rectangle also falls back to the primary monitor.
    EXPECT_EQ(MONITOR_OK, MonitorFromRectOrPrimary(nullptr, &found));
    EXPECT_EQ(primary, found);
    EXPECT_EQ(MONITOR_ERROR_NULL, MonitorFromRectOrPrimary(&screen, nullptr));
}

TEST(Fonts, ArialAndDescribedFonts) {
    HFONT bold = CreateArialFont(true, 13);
    ASSERT_NE(nullptr, bold);
    LOGFONTW record = FontRecord(bold);
    // The size goes in as a negative height, which GDI reads as the character height rather than
    // the cell height.
    EXPECT_EQ(-13, record.lfHeight);
    EXPECT_EQ(0, record.lfWidth);
    EXPECT_EQ(FW_BOLD, record.lfWeight);
    EXPECT_EQ(0, record.lfItalic);
    EXPECT_EQ(0, record.lfUnderline);
    EXPECT_EQ(0, record.lfCharSet);
    EXPECT_STREQ(L"Arial", record.lfFaceName);
    DeleteObject(bold);

    HFONT normal = CreateArialFont(false, 20);
    // The non-bold font gets weight 0, not FW_NORMAL.
    EXPECT_EQ(0, FontRecord(normal).lfWeight);
    EXPECT_EQ(-20, FontRecord(normal).lfHeight);
    DeleteObject(normal);

    ZDFontDesc desc;
    desc.face = "Tahoma";
    desc.bold = 1;
    desc.size = 11;
    HFONT described = CreateFontFromDesc(desc);
    ASSERT_NE(nullptr, described);
    record = FontRecord(described);
    // The narrow face name of the description reaches the font record as wide text.
    EXPECT_STREQ(L"Tahoma", record.lfFaceName);
    EXPECT_EQ(-11, record.lfHeight);
    EXPECT_EQ(FW_BOLD, record.lfWeight);
    DeleteObject(described);

    // Returns the same shared stock handle as GetStockObject.
    EXPECT_EQ(GetStockObject(DEFAULT_GUI_FONT), GetStockGdiObject(DEFAULT_GUI_FONT));
}

TEST_F(GdiplusTest, BitmapsFromMemory) {
    Gdiplus::Bitmap* bitmap = BitmapFromMemory(kPng, sizeof kPng);
    ASSERT_NE(nullptr, bitmap);
    EXPECT_EQ(3u, bitmap->GetWidth());
    EXPECT_EQ(2u, bitmap->GetHeight());
    Gdiplus::Color pixel;
    // Pixel 1, 1 is inside the 3 x 2 image and must come out pure red.
    EXPECT_EQ(Gdiplus::Ok, bitmap->GetPixel(1, 1, &pixel));
    EXPECT_EQ(255, pixel.GetR());
    EXPECT_EQ(0, pixel.GetG());
    delete bitmap;

    // The signature followed by garbage, and a PNG cut inside its header.
    std::vector<unsigned char> corrupt(kPng, kPng + 8);
    // Eight bytes of signature followed by 40 filler bytes: the header check passes, but decoding
    // fails.
    corrupt.insert(corrupt.end(), 40, 0x5a);
    EXPECT_EQ(nullptr, BitmapFromMemory(corrupt.data(), corrupt.size()));
    // 20 bytes cut the data inside the header chunk.
    EXPECT_EQ(nullptr, BitmapFromMemory(kPng, 20));
    EXPECT_EQ(nullptr, BitmapFromMemory(nullptr, 10));
    EXPECT_EQ(nullptr, BitmapFromMemory(kPng, 0));

    // A resource name that does not exist in the test module gives no bitmap.
    EXPECT_EQ(nullptr, BitmapFromResource(GetModuleHandleW(nullptr), L"NO_SUCH_IMAGE", RT_RCDATA));
}

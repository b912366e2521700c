// The preview view: its fit, the picture's size and place on screen, rotation,
// and the ownership of the bitmaps handed to it.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "app/CImageView.h"
#include "app/tests/AppTestSupport.h"
#include "tests/support/ScreenCapture.h"

namespace {

// A 32-bit bitmap of one colour (0x00RRGGBB).
HBITMAP SolidBitmap(int width, int height, uint32_t rgb) {
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bmp) {
        auto* p = static_cast<uint32_t*>(bits);
        for (size_t i = 0; i < size_t(width) * size_t(height); ++i)
            p[i] = rgb;
    }
    return bmp;
}

class CProbeView : public CImageView {
public:
    using CImageView::FitScale;
    SIZE PictureSize() const {
        return m_picture ? SIZE{LONG(m_picture->GetWidth()), LONG(m_picture->GetHeight())} : SIZE{0, 0};
    }
    const CBitmapEx* Picture() const { return m_picture.get(); }
    COLORREF Background() const { return m_bkColor; }
};

class PreviewView : public ::testing::Test {
protected:
    void SetUp() override {
        // The screen's top-right corner, away from where other window tests put their windows.
        RECT r = {990, 5, 990 + 280, 5 + 280};
        ASSERT_NE(m_host.Create(nullptr, &r), nullptr);
        RECT v = {9, 9, 9 + 262, 9 + 262};
        ASSERT_NE(m_view.Create(m_host, &v, nullptr, 0x50000000, WS_EX_CONTROLPARENT), nullptr);
        apptest::Pump();
    }
    void TearDown() override { m_host.DestroyWindow(); }

    screencap::Capture GrabView() {
        m_host.SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        m_view.InvalidateRect(nullptr, FALSE);
        m_view.UpdateWindow();
        apptest::Pump();
        GdiFlush();
        RECT client;
        m_view.GetClientRect(&client);
        MapWindowPoints(m_view, nullptr, reinterpret_cast<POINT*>(&client), 2);
        return screencap::Grab(client);
    }

    apptest::CHostWindow m_host;
    CProbeView m_view;
};

TEST(CImageViewFit, FitScale) {
    struct Case {
        int pw, ph, cw, ch;
        double expected;
    };
    const Case cases[] = {
        {1920, 1080, 258, 258, 0.134375}, {100, 50, 258, 258, 2.58},  // enlarged as well
        {50, 200, 258, 258, 1.29},        {0, 100, 258, 258, 0.0},   {100, -1, 258, 258, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(CProbeView::FitScale(c.pw, c.ph, c.cw, c.ch), c.expected) << c.pw << "x" << c.ph;
}

TEST_F(PreviewView, FullHdPictureIsFittedAndCentred) {
    m_view.SetPicture(SolidBitmap(1920, 1080, 0xFF0000), 0);
    SIZE size = m_view.PictureSize();
    EXPECT_EQ(size.cx, 259);
    EXPECT_EQ(size.cy, 146);
    screencap::Capture cap = GrabView();
    screencap::SavePng(cap, screencap::BuildFolderFile(L"app_test_preview_1920x1080.png"));
    ASSERT_EQ(cap.width, 262);
    // Drawn at 1, 57: 259 x 146 red pixels, the frame's background around them.
    EXPECT_EQ(cap.At(1, 57), 0xFF0000u);
    EXPECT_EQ(cap.At(259, 57), 0xFF0000u);
    EXPECT_EQ(cap.At(1, 202), 0xFF0000u);
    EXPECT_EQ(cap.At(259, 202), 0xFF0000u);
    EXPECT_EQ(cap.At(130, 130), 0xFF0000u);
    EXPECT_NE(cap.At(130, 56), 0xFF0000u);
    EXPECT_NE(cap.At(130, 203), 0xFF0000u);
    EXPECT_NE(cap.At(0, 130), 0xFF0000u);
    EXPECT_NE(cap.At(260, 130), 0xFF0000u);

    // A null picture afterwards leaves an empty frame, filled as the bands beside the picture were.
    uint32_t band = cap.At(130, 20);
    m_view.SetPicture(nullptr, 0);
    EXPECT_EQ(m_view.Picture(), nullptr);
    cap = GrabView();
    screencap::SavePng(cap, screencap::BuildFolderFile(L"app_test_preview_empty.png"));
    EXPECT_EQ(cap.At(130, 130), band);
    EXPECT_EQ(cap.At(2, 57), band);
}

TEST_F(PreviewView, PictureOfTheAreaSizeIsNotRescaledSmallerOnesAreEnlarged) {
    m_view.SetPicture(SolidBitmap(258, 258, 0x00FF00), 0);
    EXPECT_EQ(m_view.PictureSize().cx, 258);
    EXPECT_EQ(m_view.PictureSize().cy, 258);
    m_view.SetPicture(SolidBitmap(100, 50, 0x00FF00), 0);
    EXPECT_EQ(m_view.PictureSize().cx, 259);
    EXPECT_EQ(m_view.PictureSize().cy, 130);
}

TEST_F(PreviewView, SameBitmapAndAngleDoNothingAnotherAngleRebuilds) {
    HBITMAP bmp = SolidBitmap(1920, 1080, 0x0000FF);
    m_view.SetPicture(bmp, 0);
    const CBitmapEx* first = m_view.Picture();
    m_view.SetPicture(bmp, 0);
    EXPECT_EQ(m_view.Picture(), first);
    m_view.SetPicture(bmp, 90);
    // Turned a quarter: 1080 x 1920 fitted into 258 x 258.
    EXPECT_EQ(m_view.PictureSize().cx, 146);
    EXPECT_EQ(m_view.PictureSize().cy, 259);
    EXPECT_NE(GetObjectType(bmp), 0u);  // still the view's picture
}

TEST_F(PreviewView, ReplacedAndFreedPicturesLeakNoGdiObject) {
    // Warm up the paths that create lasting objects once (class brush, DCs).
    m_view.SetPicture(SolidBitmap(640, 360, 0x123456), 0);
    GrabView();
    m_view.SetPicture(nullptr, 0);
    DWORD before = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    std::vector<HBITMAP> handed;
    for (int i = 0; i < 40; ++i) {
        HBITMAP bmp = SolidBitmap(320 + i, 180, 0x101010 * (i % 15));
        handed.push_back(bmp);
        m_view.SetPicture(bmp, (i % 4) * 90);
        if (i % 8 == 0)
            GrabView();
    }
    m_view.SetPicture(nullptr, 0);
    GrabView();
    // Every handed bitmap was deleted by the view.
    for (HBITMAP bmp : handed)
        EXPECT_EQ(GetObjectType(bmp), 0u);
    // (Wine counts no GDI objects here; the handle checks above carry the test there.)
    DWORD after = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    EXPECT_EQ(after, before);
}

TEST(CImageViewOwnership, DestructorDeletesTheBitmap) {
    HBITMAP bmp = SolidBitmap(64, 64, 0xABCDEF);
    {
        CImageView view;  // never created as a window
        view.SetPicture(bmp, 0);
        EXPECT_NE(GetObjectType(bmp), 0u);
    }
    EXPECT_EQ(GetObjectType(bmp), 0u);
}

}  // namespace

/*
 * Checks CBitmapEx through its public calls and CBitmapExTestAccess, a friend reaching the
 * resample mode, buffer size and private COLORREF conversion. MakeCornerPicture colours the four
 * corners so turns can be traced, and MakeNumberedPicture gives every pixel its own value so
 * SamePixels can demand exact equality. The tests cover the empty picture, quarter and free turns,
 * bilinear, nearest and bicubic scaling against computed ramps, round trips through bitmap handles
 * and DIB sections, and drawing into a top-down DIB section read back after GdiFlush.
 */
#include <gtest/gtest.h>

#include "bitmapex/CBitmapEx.h"

#include <cstdlib>
#include <vector>

// What the tests read of a picture beyond its public face.
struct CBitmapExTestAccess {
    // As a friend of CBitmapEx, these forwarders can read its private mode, buffer size and
    // COLORREF conversion.
    static int ResampleMode(const CBitmapEx &bmp) { return bmp.m_resampleMode; }
    static size_t BufferSize(const CBitmapEx &bmp) { return bmp.GetBufferSize(); }
    static COLORREF ColorRefFromPixel(CBitmapEx::Pixel pixel) { return CBitmapEx::ColorRefFromPixel(pixel); }
};

namespace {

using Pixel = CBitmapEx::Pixel;

constexpr Pixel kRed = 0xff0000, kGreen = 0x00ff00, kBlue = 0x0000ff, kWhite = 0xffffff;

// A 6 x 4 picture with a distinct colour in each corner and grey elsewhere.
void MakeCornerPicture(CBitmapEx &bmp) {
    // An ASSERT failure here returns from this helper only; the failure is still recorded against
    // the calling test.
    ASSERT_TRUE(bmp.Create(6, 4));
    for (long y = 0; y < 4; y++)
        for (long x = 0; x < 6; x++)
            bmp.SetPixel(x, y, 0x808080);
    bmp.SetPixel(0, 0, kRed);
    bmp.SetPixel(5, 0, kGreen);
    bmp.SetPixel(0, 3, kBlue);
    bmp.SetPixel(5, 3, kWhite);
}

struct Corners {
    Pixel topLeft, topRight, bottomLeft, bottomRight;
};

Corners CornersOf(const CBitmapEx &bmp) {
    const long r = bmp.GetWidth() - 1, b = bmp.GetHeight() - 1;
    return {bmp.GetPixel(0, 0), bmp.GetPixel(r, 0), bmp.GetPixel(0, b), bmp.GetPixel(r, b)};
}

// A picture whose every pixel is different, for exact comparisons.
void MakeNumberedPicture(CBitmapEx &bmp, long w, long h) {
    // y * 1000 + x + 1 is distinct for widths under 1000 and never 0, so no pixel matches the 0 an
    // out-of-range read gives.
    ASSERT_TRUE(bmp.Create(w, h));
    for (long y = 0; y < h; y++)
        for (long x = 0; x < w; x++)
            bmp.SetPixel(x, y, Pixel(y * 1000 + x + 1));
}

// Sizes must match and every pixel must be equal.
bool SamePixels(const CBitmapEx &a, const CBitmapEx &b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
        return false;
    for (long y = 0; y < a.GetHeight(); y++)
        for (long x = 0; x < a.GetWidth(); x++)
            if (a.GetPixel(x, y) != b.GetPixel(x, y))
                return false;
    return true;
}

int Red(Pixel p) { return int((p >> 16) & 0xff); }

// A 32-bit DIB section; a positive height keeps the bottom row first in memory,
// a negative one the top row.
HBITMAP MakeDibSection(long width, long height, Pixel **pixels) {
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = width;
    bmi.bmiHeader.biHeight = height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    *pixels = static_cast<Pixel *>(bits);
    return dib;
}

}  // namespace

TEST(CBitmapEx, EmptyPictureRefusesWorkAndReadsZero) {
    CBitmapEx bmp;
    EXPECT_FALSE(bmp.IsValid());
    EXPECT_EQ(bmp.GetWidth(), 0);
    EXPECT_FALSE(bmp.Rotate(90, 0));
    EXPECT_FALSE(bmp.Scale2(10, 10));
    EXPECT_EQ(bmp.CreateBitmapHandle(), nullptr);
    // A zero or negative side, or a null handle, is refused.
    EXPECT_FALSE(bmp.Create(0, 5));
    EXPECT_FALSE(bmp.Create(5, -1));
    EXPECT_FALSE(bmp.Load(nullptr));

    ASSERT_TRUE(bmp.Create(3, 2));
    // Three by two pixels of four bytes each: 24 bytes, no row padding.
    EXPECT_EQ(CBitmapExTestAccess::BufferSize(bmp), 3u * 2u * 4u);
    // x = 3 equals the width, so it is outside as well.
    bmp.SetPixel(3, 0, kRed);  // outside: ignored
    bmp.SetPixel(-1, 1, kRed);
    EXPECT_EQ(bmp.GetPixel(3, 0), 0u);
    EXPECT_EQ(bmp.GetPixel(2, 2), 0u);
    for (long y = 0; y < 2; y++)
        for (long x = 0; x < 3; x++)
            EXPECT_EQ(bmp.GetPixel(x, y), 0u);
    EXPECT_FALSE(bmp.Scale2(0, 4)) << "a non-positive size keeps the picture";
    EXPECT_EQ(bmp.GetWidth(), 3);
}

// Positive angles turn counter-clockwise: after +90 the old top-right corner is
// the top-left one, as FFmpeg's transpose=2 ("cclock") turns the movie.
TEST(CBitmapEx, QuarterTurnsMoveCornersCounterClockwiseForPositiveAngles) {
    // Corners are listed top-left, top-right, bottom-left, bottom-right; at 180 the old
    // bottom-right (white) becomes top-left, -90 matches 270, and 450 matches 90.
    struct Case {
        long degrees;
        long width, height;
        Corners expected;
    } cases[] = {
        {0, 6, 4, {kRed, kGreen, kBlue, kWhite}},   {90, 4, 6, {kGreen, kWhite, kRed, kBlue}},
        {180, 6, 4, {kWhite, kBlue, kGreen, kRed}}, {270, 4, 6, {kBlue, kRed, kWhite, kGreen}},
        {-90, 4, 6, {kBlue, kRed, kWhite, kGreen}}, {450, 4, 6, {kGreen, kWhite, kRed, kBlue}},
        {360, 6, 4, {kRed, kGreen, kBlue, kWhite}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.degrees);
        CBitmapEx bmp;
        MakeCornerPicture(bmp);
        // The fill does not matter, since a quarter turn covers the whole new picture.
        ASSERT_TRUE(bmp.Rotate(c.degrees, RGB(255, 0, 0)));
        ASSERT_EQ(bmp.GetWidth(), c.width);
        ASSERT_EQ(bmp.GetHeight(), c.height);
        const Corners got = CornersOf(bmp);
        EXPECT_EQ(got.topLeft, c.expected.topLeft);
        EXPECT_EQ(got.topRight, c.expected.topRight);
        EXPECT_EQ(got.bottomLeft, c.expected.bottomLeft);
        EXPECT_EQ(got.bottomRight, c.expected.bottomRight);
    }
}

TEST(CBitmapEx, QuarterTurnsAreExactAndUndoEachOther) {
    CBitmapEx original, bmp;
    MakeNumberedPicture(original, 7, 3);
    MakeNumberedPicture(bmp, 7, 3);
    // 90 then 270 adds up to a full turn, which must restore every pixel.
    ASSERT_TRUE(bmp.Rotate(90, 0));
    ASSERT_TRUE(bmp.Rotate(270, 0));
    EXPECT_TRUE(SamePixels(bmp, original));
    // Four quarter turns in a row also return to the start.
    for (int i = 0; i < 4; i++)
        ASSERT_TRUE(bmp.Rotate(90, 0));
    EXPECT_TRUE(SamePixels(bmp, original));
    ASSERT_TRUE(bmp.Rotate(180, 0));
    ASSERT_TRUE(bmp.Rotate(-180, 0));
    EXPECT_TRUE(SamePixels(bmp, original));
}

TEST(CBitmapEx, FreeAngleEnlargesAndFillsTheUncoveredCorners) {
    CBitmapEx bmp;
    ASSERT_TRUE(bmp.Create(100, 100));
    for (long y = 0; y < 100; y++)
        for (long x = 0; x < 100; x++)
            bmp.SetPixel(x, y, x < 50 ? kRed : kBlue);
    ASSERT_TRUE(bmp.Rotate(45, RGB(0x12, 0x34, 0x56)));
    // ceil(100 * 0.7071 * 2) = ceil(141.42) = 142 on each side.
    EXPECT_EQ(bmp.GetWidth(), 142);
    EXPECT_EQ(bmp.GetHeight(), 142);
    // The fill is a COLORREF: RGB(0x12, 0x34, 0x56) is the pixel 0x123456.
    const Corners got = CornersOf(bmp);
    EXPECT_EQ(got.topLeft, 0x123456u);
    EXPECT_EQ(got.topRight, 0x123456u);
    EXPECT_EQ(got.bottomLeft, 0x123456u);
    EXPECT_EQ(got.bottomRight, 0x123456u);
    // Turned counter-clockwise, the left (red) half ends up below the centre.
    EXPECT_EQ(bmp.GetPixel(71, 20), kBlue);
    EXPECT_EQ(bmp.GetPixel(71, 120), kRed);
}

// A horizontal ramp red = x scaled with pixel-centre mapping: destination x
// samples the source at (x + 0.5) * scale - 0.5, clamped at the edges.
TEST(CBitmapEx, BilinearScalingFollowsARampUpAndDown) {
    // Covers upscaling, downscaling, an unchanged width with a new height, and an odd width.
    struct Case {
        long newWidth, newHeight;
    } cases[] = {{512, 3}, {128, 1}, {256, 8}, {77, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.newWidth);
        CBitmapEx bmp;
        ASSERT_TRUE(bmp.Create(256, 4));
        for (long y = 0; y < 4; y++)
            for (long x = 0; x < 256; x++)
                bmp.SetPixel(x, y, Pixel(x) << 16 | 0x40);
        bmp.SetResampleMode(CBitmapEx::RM_BILINEAR);
        ASSERT_TRUE(bmp.Scale2(c.newWidth, c.newHeight));
        ASSERT_EQ(bmp.GetWidth(), c.newWidth);
        ASSERT_EQ(bmp.GetHeight(), c.newHeight);
        const double scale = 256.0 / double(c.newWidth);
        for (long y = 0; y < c.newHeight; y++)
            for (long x = 0; x < c.newWidth; x++) {
                double u = (x + 0.5) * scale - 0.5;
                // Clamped to [0, 255] because taps past the edges repeat the edge pixel.
                u = u < 0 ? 0 : (u > 255 ? 255 : u);
                const Pixel p = bmp.GetPixel(x, y);
                // 0.51 allows for PackRounded's rounding to whole numbers.
                ASSERT_NEAR(Red(p), u, 0.51) << "x " << x << " y " << y;
                ASSERT_EQ(p & 0xffff, 0x40u);
            }
    }
}

TEST(CBitmapEx, VerticalRampAndTwoPixelUpscale) {
    CBitmapEx bmp;
    ASSERT_TRUE(bmp.Create(1, 2));
    bmp.SetPixel(0, 0, 0x000000);
    bmp.SetPixel(0, 1, 0xffffff);
    ASSERT_TRUE(bmp.Scale2(2, 4));
    // Scale 0.5 gives v = -0.25, 0.25, 0.75, 1.25: the outer two clamp to a single row, and the
    // inner two give 255 * 0.25 = 63.75 and 255 * 0.75 = 191.25, rounded.
    const int expected[] = {0, 64, 191, 255};
    for (long y = 0; y < 4; y++)
        for (long x = 0; x < 2; x++) {
            const Pixel p = bmp.GetPixel(x, y);
            EXPECT_NEAR(Red(p), expected[y], 1);
            // Black and white share every channel value, so red equals blue after mixing.
            EXPECT_EQ(Red(p), int(p & 0xff));
        }
}

TEST(CBitmapEx, NearestAndBicubicModes) {
    CBitmapEx nearest;
    MakeCornerPicture(nearest);
    nearest.SetResampleMode(CBitmapEx::RM_NEAREST);
    // Doubling gives u = (x + 0.5) * 0.5 - 0.5: x = 1 gives 0.25, rounding to pixel 0 (red), and x
    // = 2 gives 0.75, rounding to pixel 1 (grey).
    ASSERT_TRUE(nearest.Scale2(12, 8));
    EXPECT_EQ(nearest.GetPixel(0, 0), kRed);
    EXPECT_EQ(nearest.GetPixel(1, 1), kRed);
    EXPECT_EQ(nearest.GetPixel(2, 0), 0x808080u);
    EXPECT_EQ(nearest.GetPixel(11, 7), kWhite);

    // Catmull-Rom reproduces a linear ramp away from the edges.
    CBitmapEx cubic;
    ASSERT_TRUE(cubic.Create(64, 2));
    for (long x = 0; x < 64; x++) {
        cubic.SetPixel(x, 0, Pixel(x * 4) << 16);
        cubic.SetPixel(x, 1, Pixel(x * 4) << 16);
    }
    cubic.SetResampleMode(CBitmapEx::RM_BICUBIC);
    EXPECT_EQ(CBitmapExTestAccess::ResampleMode(cubic), CBitmapEx::RM_BICUBIC);
    ASSERT_TRUE(cubic.Scale2(128, 2));
    // x from 4 to 123 keeps all four taps inside 0..63, so no edge clamping bends the ramp; x =
    // 123 gives u = 61.25 and taps 60 to 63.
    for (long x = 4; x < 124; x++)
        ASSERT_NEAR(Red(cubic.GetPixel(x, 1)), ((x + 0.5) * 0.5 - 0.5) * 4, 0.51) << x;

    cubic.SetResampleMode(7);  // unknown modes are ignored
    EXPECT_EQ(CBitmapExTestAccess::ResampleMode(cubic), CBitmapEx::RM_BICUBIC);
}

TEST(CBitmapEx, RoundTripThroughBitmapHandle) {
    CBitmapEx original;
    MakeNumberedPicture(original, 5, 3);
    // The handle is the test's to delete.
    HBITMAP handle = original.CreateBitmapHandle();
    ASSERT_NE(handle, nullptr);
    BITMAP bm = {};
    ASSERT_EQ(GetObjectW(handle, sizeof(bm), &bm), int(sizeof(bm)));
    EXPECT_EQ(bm.bmWidth, 5);
    EXPECT_EQ(bm.bmHeight, 3);
    EXPECT_EQ(bm.bmBitsPixel, 32);

    CBitmapEx loaded;
    ASSERT_TRUE(loaded.Load(handle));
    EXPECT_TRUE(SamePixels(loaded, original));
    DeleteObject(handle);
    EXPECT_FALSE(loaded.Load(handle)) << "a deleted handle gives no picture";
    // Load cleared the picture before it failed.
    EXPECT_FALSE(loaded.IsValid());
}

// Bytes blue, green, red, alpha with the top row first, as the engine's 32-bit
// bitmaps hold them; the alpha byte does not reach the picture.
TEST(CBitmapEx, LoadsBgraBytesTopRowFirstAndClearsAlpha) {
    const unsigned char bytes[] = {
        0x01, 0x02, 0x03, 0xff, 0x10, 0x20, 0x30, 0x80,  // top row
        0xaa, 0xbb, 0xcc, 0x00, 0x00, 0x00, 0xff, 0x7f,  // bottom row
    };
    // CreateBitmap takes the bytes top row first, four bytes per pixel.
    HBITMAP handle = CreateBitmap(2, 2, 1, 32, bytes);
    ASSERT_NE(handle, nullptr);
    CBitmapEx bmp;
    ASSERT_TRUE(bmp.Load(handle));
    DeleteObject(handle);
    // Bytes 0x01, 0x02, 0x03 are blue, green, red, so the pixel reads 0x030201.
    EXPECT_EQ(bmp.GetPixel(0, 0), 0x030201u);
    EXPECT_EQ(bmp.GetPixel(1, 0), 0x302010u);
    EXPECT_EQ(bmp.GetPixel(0, 1), 0xccbbaau);
    // The 0x7f alpha byte is dropped, leaving only red 0xff.
    EXPECT_EQ(bmp.GetPixel(1, 1), 0xff0000u);
}

TEST(CBitmapEx, LoadsABottomUpDibSection) {
    Pixel *px = nullptr;
    // With a positive height px[0..2] is the bottom row and px[3..5] the top row.
    HBITMAP dib = MakeDibSection(3, 2, &px);  // bottom row first in memory
    ASSERT_NE(dib, nullptr);
    for (int i = 0; i < 6; i++)
        px[i] = Pixel(0x100 * (i + 1));
    CBitmapEx bmp;
    ASSERT_TRUE(bmp.Load(dib));
    DeleteObject(dib);
    EXPECT_EQ(bmp.GetPixel(0, 0), 0x400u) << "memory row 1 is the top row";
    EXPECT_EQ(bmp.GetPixel(2, 1), 0x300u);
}

TEST(CBitmapEx, DrawsWithTopLeftCornerAtThePoint) {
    Pixel *px = nullptr;
    // A negative height makes the section top-down, so px[y * 10 + x] is the pixel at (x, y).
    HBITMAP target = MakeDibSection(10, -8, &px);
    ASSERT_NE(target, nullptr);
    for (int i = 0; i < 80; i++)
        px[i] = 0x123456;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, target);

    CBitmapEx bmp;
    MakeCornerPicture(bmp);
    // The 6 x 4 picture covers x 3 to 8 and y 2 to 5.
    EXPECT_TRUE(bmp.Draw(dc, 3, 2));
    // Makes GDI finish the drawing before its bits are read through px.
    GdiFlush();
    auto at = [&](int x, int y) { return px[y * 10 + x] & 0xffffff; };
    EXPECT_EQ(at(3, 2), kRed);
    EXPECT_EQ(at(8, 2), kGreen);
    EXPECT_EQ(at(3, 5), kBlue);
    EXPECT_EQ(at(8, 5), kWhite);
    EXPECT_EQ(at(4, 3), 0x808080u);
    // These four points lie just outside that rectangle and keep the background.
    EXPECT_EQ(at(2, 2), 0x123456u);
    EXPECT_EQ(at(9, 5), 0x123456u);
    EXPECT_EQ(at(3, 6), 0x123456u);
    EXPECT_EQ(at(3, 1), 0x123456u);

    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(target);
}

TEST(CBitmapEx, ColorRefConversionSwapsRedAndBlue) {
    // RGB puts red in the low byte, while pixels hold it in bits 16 to 23.
    EXPECT_EQ(CBitmapEx::PixelFromColorRef(RGB(0x12, 0x34, 0x56)), 0x123456u);
    EXPECT_EQ(CBitmapExTestAccess::ColorRefFromPixel(0x123456), RGB(0x12, 0x34, 0x56));
}

/*
 * Checks the bitmap helpers by round trips: a CBitmapEx turned into a 32-bit HBITMAP and loaded
 * back, raw bits and pixel arrays turned into pictures, and colour replacement limited to an
 * optional rectangle. Each test also feeds null, empty or zero-sized input and expects failure.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "bitmapex/CBitmapEx.h"
#include "engine/BitmapHelpers.h"

TEST(BitmapHelpers, PictureToBitmapAndBack) {
    // Null and never-created pictures both give no bitmap.
    EXPECT_EQ(BitmapExToHBitmap(nullptr), nullptr);
    CBitmapEx empty;
    EXPECT_EQ(BitmapExToHBitmap(&empty), nullptr);

    CBitmapEx picture;
    ASSERT_TRUE(picture.Create(3, 2));
    picture.SetPixel(0, 0, 0x112233);
    picture.SetPixel(2, 1, 0xabcdef);
    HBITMAP bitmap = BitmapExToHBitmap(&picture);
    ASSERT_NE(bitmap, nullptr);
    BITMAP bm = {};
    // GetObjectW returns the size it filled only for a valid bitmap handle.
    ASSERT_EQ(GetObjectW(bitmap, sizeof(bm), &bm), int(sizeof(bm)));
    EXPECT_EQ(bm.bmWidth, 3);
    EXPECT_EQ(bm.bmHeight, 2);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    CBitmapEx back;
    ASSERT_TRUE(back.Load(bitmap));
    DeleteObject(bitmap);
    EXPECT_EQ(back.GetPixel(0, 0), 0x112233u);
    EXPECT_EQ(back.GetPixel(2, 1), 0xabcdefu);

    // Top bytes are set on purpose; the checks below expect them dropped, so 0xff0000ff reads back
    // as 0x0000ff.
    const uint32_t bits[] = {0xff0000ff, 0x00ff0000};
    bitmap = CreateBitmapFromBits(2, 1, 32, bits);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_TRUE(back.Load(bitmap));
    DeleteObject(bitmap);
    EXPECT_EQ(back.GetPixel(0, 0), 0x0000ffu);
    EXPECT_EQ(back.GetPixel(1, 0), 0xff0000u);
}

TEST(BitmapHelpers, PictureFromPixelsClearsTheHighByte) {
    // Row-major, three per row; only the low 24 bits survive, so 0x80708090 at (2, 0) becomes
    // 0x708090.
    const uint32_t pixels[] = {0xff102030, 0x00405060, 0x80708090, 0x01a0b0c0, 0x00000000, 0xffffffff};
    std::unique_ptr<CBitmapEx> picture;
    ASSERT_EQ(BitmapExFromPixels(3, 2, 24, pixels, &picture), 0) << "bits per pixel is not consulted";
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), 3);
    EXPECT_EQ(picture->GetHeight(), 2);
    EXPECT_EQ(picture->GetPixel(0, 0), 0x102030u);
    EXPECT_EQ(picture->GetPixel(2, 0), 0x708090u);
    EXPECT_EQ(picture->GetPixel(0, 1), 0xa0b0c0u);
    EXPECT_EQ(picture->GetPixel(2, 1), 0xffffffu);

    // A null out pointer is allowed, and the call still succeeds.
    EXPECT_EQ(BitmapExFromPixels(3, 2, 32, pixels, nullptr), 0);
    // A picture out held before is let go of on failure.
    picture.reset(new CBitmapEx);
    EXPECT_EQ(BitmapExFromPixels(3, 2, 32, nullptr, &picture), -1);
    EXPECT_EQ(picture, nullptr);
    // Zero width fails the same way as null pixels.
    EXPECT_EQ(BitmapExFromPixels(0, 2, 32, pixels, &picture), -1);
    EXPECT_EQ(picture, nullptr);
}

// from and to are COLORREFs: RGB(255, 0, 0) is the picture's 0x00FF0000.
TEST(BitmapHelpers, ReplaceColorInsideTheRectangle) {
    auto make = [](CBitmapEx& picture) {
        ASSERT_TRUE(picture.Create(4, 3));
        for (long y = 0; y < 3; y++)
            for (long x = 0; x < 4; x++)
                picture.SetPixel(x, y, 0xff0000);
        // Eleven red pixels and one blue at (1, 1), which no case may change.
        picture.SetPixel(1, 1, 0x0000ff);
    };
    // For the second case, x 1 to 2 and y 0 to 1 cover four pixels; minus the blue one, three turn
    // green.
    struct Case {
        const char* what;
        bool whole;
        RECT rect;
        int changed;  // red pixels turned green
    } cases[] = {
        {"whole picture", true, {}, 11},
        {"right and bottom exclusive", false, {1, 0, 3, 2}, 3},
        {"clipped to the picture", false, {-5, -5, 50, 50}, 11},
        {"empty rectangle", false, {2, 2, 2, 3}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBitmapEx picture;
        make(picture);
        // A null rectangle means the whole picture.
        ASSERT_EQ(BitmapExReplaceColor(&picture, c.whole ? nullptr : &c.rect, RGB(255, 0, 0), RGB(0, 255, 0)), 0);
        int green = 0;
        for (long y = 0; y < 3; y++)
            for (long x = 0; x < 4; x++)
                green += picture.GetPixel(x, y) == 0x00ff00;
        EXPECT_EQ(green, c.changed);
        EXPECT_EQ(picture.GetPixel(1, 1), 0x0000ffu) << "other colours stay";
    }
    // An empty picture fails like a null one.
    CBitmapEx empty;
    EXPECT_EQ(BitmapExReplaceColor(&empty, nullptr, 0, 0), -1);
    EXPECT_EQ(BitmapExReplaceColor(nullptr, nullptr, 0, 0), -1);
}

/*
 * Makes Windows bitmaps from raw bits or CBitmapEx pictures, builds a picture from a 32-bit pixel
 * buffer, and swaps one colour for another inside a rectangle. The picture functions check their
 * input first and return nullptr or -1 before making or changing anything.
 */
#include "engine/BitmapHelpers.h"

#include <stdint.h>
#include <string.h>

#include <new>

#include "bitmapex/CBitmapEx.h"

HBITMAP CreateBitmapFromBits(int width, int height, int bitsPerPixel, const void* bits) {
    return CreateBitmap(width, height, 1, UINT(bitsPerPixel), bits);
}

HBITMAP BitmapExToHBitmap(const CBitmapEx* picture) {
    if (!picture || !picture->IsValid())
        return nullptr;
    return picture->CreateBitmapHandle();
}

int BitmapExFromPixels(int width, int height, int bitsPerPixel, const void* pixels, std::unique_ptr<CBitmapEx>* out) {
    if (out)
        out->reset();
    if (!pixels)
        return -1;
    // With nothrow new, a failed allocation gives -1 instead of an exception.
    std::unique_ptr<CBitmapEx> picture(new (std::nothrow) CBitmapEx);
    if (!picture || !picture->Create(width, height))
        return -1;
    const uint8_t* src = static_cast<const uint8_t*>(pixels);
    CBitmapEx::Pixel* dst = picture->GetData();
    const size_t count = size_t(width) * size_t(height);
    for (size_t i = 0; i < count; i++) {
        uint32_t value;
        // memcpy reads each 4-byte pixel at any alignment, and the mask clears its top byte, so
        // 0xFF336699 is stored as 0x00336699.
        memcpy(&value, src + i * 4, 4);
        dst[i] = value & 0x00ffffff;
    }
    if (out)
        *out = std::move(picture);
    return 0;
}

int BitmapExReplaceColor(CBitmapEx* picture, const RECT* rect, COLORREF from, COLORREF to) {
    if (!picture || !picture->IsValid())
        return -1;
    const long w = picture->GetWidth(), h = picture->GetHeight();
    long left = 0, top = 0, right = w, bottom = h;
    if (rect) {
        // The rectangle is clamped to the picture; one that is inverted or lies outside it leaves
        // the loops empty.
        left = rect->left < 0 ? 0 : rect->left;
        top = rect->top < 0 ? 0 : rect->top;
        right = rect->right > w ? w : rect->right;
        bottom = rect->bottom > h ? h : rect->bottom;
    }
    // COLORREF holds 0x00BBGGRR, the picture 0x00RRGGBB.
    const CBitmapEx::Pixel match = CBitmapEx::PixelFromColorRef(from);
    const CBitmapEx::Pixel replacement = CBitmapEx::PixelFromColorRef(to);
    for (long y = top; y < bottom; y++)
        for (long x = left; x < right; x++)
            if ((picture->GetPixel(x, y) & 0x00ffffff) == match)
                picture->SetPixel(x, y, replacement);
    return 0;
}

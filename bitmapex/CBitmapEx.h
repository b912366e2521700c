// CBitmapEx: a 32-bit picture in memory that can be loaded from a bitmap handle,
// turned, resampled and drawn. Pixels are 0x00RRGGBB values, rows top first,
// width pixels per row with no padding; in memory that is the byte order
// blue, green, red, 0 that 32-bit Windows bitmaps use.
#pragma once

#include <windows.h>
#include <cstdint>

struct CBitmapExTestAccess;

class CBitmapEx {
public:
    using Pixel = uint32_t;

    // Resampling modes for Scale2 and for turns by angles other than quarter turns.
    enum ResampleMode { RM_NEAREST = 0, RM_BILINEAR = 1, RM_BICUBIC = 2 };

    CBitmapEx();
    virtual ~CBitmapEx();

    CBitmapEx(const CBitmapEx &) = delete;
    CBitmapEx &operator=(const CBitmapEx &) = delete;

    // A blank (black) picture of the size; false for a non-positive size or no memory.
    bool Create(long width, long height);
    // Copies the pixels of any bitmap handle that is not selected into a device
    // context; false (and an empty picture) when the handle gives no pixels.
    bool Load(HBITMAP bitmap);
    // Frees the pixels; the picture holds nothing afterwards.
    void Clear();

    void SetResampleMode(int mode);

    // Turns the picture by degrees; positive angles turn counter-clockwise as seen
    // on screen. Quarter turns are exact; other angles enlarge the picture to the
    // turned bounding box and fill the uncovered corners with the colour fill
    // (a COLORREF, as windows hold their colours).
    bool Rotate(long degrees, COLORREF fill);
    // Resamples the picture in place to the new size with the resampling mode.
    bool Scale2(long newWidth, long newHeight);

    long GetWidth() const { return m_width; }
    long GetHeight() const { return m_height; }
    bool IsValid() const { return m_pixels != nullptr; }
    Pixel *GetData() { return m_pixels; }

    // Out-of-range reads give 0; out-of-range writes are ignored.
    Pixel GetPixel(long x, long y) const;
    void SetPixel(long x, long y, Pixel pixel);

    // Draws the picture with its top-left corner at x, y.
    bool Draw(HDC dc, long x, long y) const;
    // A new 32-bit bitmap of the picture, owned by the caller; NULL when empty.
    HBITMAP CreateBitmapHandle() const;

    static Pixel PixelFromColorRef(COLORREF color) {
        return (Pixel(GetRValue(color)) << 16) | (Pixel(GetGValue(color)) << 8) | Pixel(GetBValue(color));
    }

private:
    friend struct CBitmapExTestAccess;
    size_t GetBufferSize() const { return size_t(m_width) * size_t(m_height) * sizeof(Pixel); }
    static COLORREF ColorRefFromPixel(Pixel pixel) {
        return RGB((pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff);
    }

    void Adopt(Pixel *pixels, long width, long height);
    bool RotateQuarter(int quarters);
    bool RotateFree(double degrees, Pixel fill);

    Pixel *m_pixels = nullptr;
    long m_width = 0;
    long m_height = 0;
    int m_resampleMode = RM_BILINEAR;
};

// GDI+ bitmaps from encoded image bytes (PNG, JPEG, BMP...). GDI+ must be
// started. The caller owns and deletes the bitmap; NULL when the bytes cannot
// be had or do not decode.
#pragma once

#include <windows.h>

namespace Gdiplus {
class Bitmap;
}

// kept: no caller in this program
Gdiplus::Bitmap* BitmapFromMemory(const void* bytes, size_t length);
// kept: no caller in this program
Gdiplus::Bitmap* BitmapFromResource(HINSTANCE instance, const wchar_t* name, const wchar_t* type);

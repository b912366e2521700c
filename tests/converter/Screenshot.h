// Screenshots of the display for window tests: the client area of a window
// copied from the screen, its pixels read, and saved as a PNG (GDI+).
#pragma once

#include <windows.h>
#include <gdiplus.h>

#include <stdint.h>

#include <set>
#include <string>
#include <vector>

namespace converter {

class Screenshot {
public:
    // The window's client area as it is on the screen now.
    bool Capture(HWND window) {
        RECT client;
        if (!GetClientRect(window, &client))
            return false;
        POINT origin = {0, 0};
        ClientToScreen(window, &origin);
        width = client.right;
        height = client.bottom;
        HDC screen = GetDC(NULL);
        HDC memory = CreateCompatibleDC(screen);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = NULL;
        HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, NULL, 0);
        bool ok = false;
        if (bitmap) {
            HGDIOBJ old = SelectObject(memory, bitmap);
            ok = BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY) != FALSE;
            SelectObject(memory, old);
            pixels.assign((uint32_t*)bits, (uint32_t*)bits + size_t(width) * height);
            DeleteObject(bitmap);
        }
        DeleteDC(memory);
        ReleaseDC(NULL, screen);
        return ok;
    }

    // 0x00RRGGBB of a pixel, client coordinates.
    uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x] & 0xFFFFFF; }
    static uint32_t FromColorRef(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

    // Share of pixels of the colour in the rectangle.
    double Share(uint32_t colour, const RECT& r) const {
        size_t n = 0, all = 0;
        for (int y = r.top; y < r.bottom; y++)
            for (int x = r.left; x < r.right; x++, all++)
                n += At(x, y) == colour;
        return all ? double(n) / all : 0;
    }
    size_t Colours(const RECT& r) const {
        std::set<uint32_t> seen;
        for (int y = r.top; y < r.bottom; y++)
            for (int x = r.left; x < r.right; x++)
                seen.insert(At(x, y));
        return seen.size();
    }

    // Writes the picture as a PNG file.
    bool SavePng(const std::wstring& path) const {
        Gdiplus::GdiplusStartupInput input;
        ULONG_PTR token = 0;
        if (Gdiplus::GdiplusStartup(&token, &input, NULL) != Gdiplus::Ok)
            return false;
        bool ok = false;
        {
            Gdiplus::Bitmap picture(width, height, width * 4, PixelFormat32bppRGB, (BYTE*)pixels.data());
            CLSID png = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
            ok = picture.Save(path.c_str(), &png, NULL) == Gdiplus::Ok;
        }
        Gdiplus::GdiplusShutdown(token);
        return ok;
    }

    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

}  // namespace converter

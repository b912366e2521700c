// Screen pixels for window tests: a rectangle of the screen read back through
// GDI after the windows have painted, and saved as a PNG for a person to look at.
#pragma once

#include <windows.h>
#include <gdiplus.h>

#include <cstdint>
#include <string>
#include <vector>

namespace screencap {

struct Capture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows top first

    uint32_t At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0xFFFFFFFF;
        return pixels[size_t(y) * size_t(width) + size_t(x)] & 0x00FFFFFF;
    }
};

inline uint32_t Rgb(COLORREF c) {
    return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

// The screen rectangle as it is shown now.
inline Capture Grab(const RECT& screen) {
    Capture cap;
    cap.width = screen.right - screen.left;
    cap.height = screen.bottom - screen.top;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = cap.width;
    bi.bmiHeader.biHeight = -cap.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC screenDc = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screenDc);
    HBITMAP dib = CreateDIBSection(screenDc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, dib);
    BitBlt(mem, 0, 0, cap.width, cap.height, screenDc, screen.left, screen.top, SRCCOPY);
    GdiFlush();
    const uint32_t* p = static_cast<const uint32_t*>(bits);
    cap.pixels.assign(p, p + size_t(cap.width) * size_t(cap.height));
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
    ReleaseDC(nullptr, screenDc);
    return cap;
}

// Saves the capture as a PNG; false when GDI+ cannot.
inline bool SavePng(const Capture& cap, const std::wstring& path) {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok)
        return false;
    bool ok = false;
    {
        Gdiplus::Bitmap bmp(cap.width, cap.height, cap.width * 4, PixelFormat32bppRGB,
                            reinterpret_cast<BYTE*>(const_cast<uint32_t*>(cap.pixels.data())));
        UINT count = 0, size = 0;
        Gdiplus::GetImageEncodersSize(&count, &size);
        std::vector<BYTE> buffer(size);
        auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
        if (size && Gdiplus::GetImageEncoders(count, size, codecs) == Gdiplus::Ok) {
            for (UINT i = 0; i < count; ++i) {
                if (std::wstring(codecs[i].MimeType) == L"image/png")
                    ok = bmp.Save(path.c_str(), &codecs[i].Clsid, nullptr) == Gdiplus::Ok;
            }
        }
    }
    Gdiplus::GdiplusShutdown(token);
    return ok;
}

// A PNG path in the build folder (beside bin).
inline std::wstring BuildFolderFile(const wchar_t* name) {
    std::string bin = LUMO_BIN_DIR;
    return std::wstring(bin.begin(), bin.end()) + L"\\..\\" + name;
}

}  // namespace screencap

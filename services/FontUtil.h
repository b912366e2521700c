// Fonts for the windows. Every HFONT returned belongs to the caller
// (DeleteObject).
#pragma once

#include <windows.h>

#include <string>

// A font by face name (system code page), boldness and character height in pixels.
struct ZDFontDesc {
    std::string face;
    int bold = 0;
    int size = 0;
};

// Arial of the given character height (lfHeight -size), bold or normal weight.
HFONT CreateArialFont(bool bold, int size);
// The described font; when the face cannot be made, a stock font's record
// (SYSTEM_FONT for "System", else DEFAULT_GUI_FONT) with the size, weight and
// face applied. NULL when neither works.
// kept: no caller in this program
HFONT CreateFontFromDesc(const ZDFontDesc& desc);
// kept: no caller in this program
HGDIOBJ GetStockGdiObject(int index);

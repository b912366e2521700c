/*
 * Builds GDI fonts from a face name, weight and pixel height. When the named face cannot be
 * created, it falls back to a copy of a stock font's record with the requested size, weight and
 * face written in.
 */
#include "services/FontUtil.h"

#include <wchar.h>

#include "core/StringUtil.h"
#include "core/TextConvert.h"

namespace {

HFONT CreateFaceFont(const wchar_t* face, bool bold, int size) {
    // A negative height asks for the character height, not the cell height, so size 12 gives
    // lfHeight -12; weight 0 means the default weight.
    return CreateFontW(-size, 0, 0, 0, bold ? FW_BOLD : 0, FALSE, FALSE, FALSE, 0, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
}

}  // namespace

HFONT CreateArialFont(bool bold, int size) { return CreateFaceFont(L"Arial", bold, size); }

HFONT CreateFontFromDesc(const ZDFontDesc& desc) {
    std::wstring face = AnsiToWide(desc.face.c_str());
    HFONT font = CreateFaceFont(face.c_str(), desc.bold != 0, desc.size);
    if (font)
        return font;
    HGDIOBJ stock = GetStockObject(StringEqualsNoCase(desc.face, "System") ? SYSTEM_FONT : DEFAULT_GUI_FONT);
    if (!stock)
        return nullptr;
    LOGFONTW record;
    ZeroMemory(&record, sizeof record);
    GetObjectW(stock, sizeof record, &record);
    record.lfHeight = -desc.size;
    if (desc.bold)
        record.lfWeight = FW_BOLD;
    // lfFaceName holds LF_FACESIZE characters, the terminator included.
    if (!face.empty() && face.size() < LF_FACESIZE)
        wcscpy(record.lfFaceName, face.c_str());
    return CreateFontIndirectW(&record);
}

HGDIOBJ GetStockGdiObject(int index) { return GetStockObject(index); }

/*
 * Wide printf-style formatting through GrowingWideFormat starting from a 2048-character buffer,
 * and a wide replace-all forwarded to ReplaceAll; FormatWString only brackets its arguments for
 * FormatWStringV.
 */
#include "services/WideFormat.h"

#include "core/GrowingFormat.h"
#include "core/ReplaceAll.h"

namespace {

const size_t kFirstCapacity = 2048;  // wide characters, terminator included

}  // namespace

std::wstring FormatWString(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::wstring s = FormatWStringV(format, args);
    va_end(args);
    return s;
}

std::wstring FormatWStringV(const wchar_t* format, va_list args) {
    if (!format)
        return std::wstring();
    return GrowingWideFormat(format, args, kFirstCapacity);
}

int ReplaceAllInWString(std::wstring& text, const std::wstring& target, const std::wstring& replacement) {
    return ReplaceAll(text, target, replacement);
}

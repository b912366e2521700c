#include "services/WideFormat.h"

#include <wchar.h>

#include "core/GrowingFormat.h"

namespace {

const size_t kFirstCapacity = 2048;        // wide characters, terminator included
const size_t kMaxCapacity = 16 * 1024 * 1024; // a format that never fits stops here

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
    return GrowingFormat<wchar_t>(
        [&](wchar_t* buffer, size_t capacity) {
            va_list copy;
            va_copy(copy, args);
            // msvcrt's formatter: "%s" is a wide string here, and a result that does
            // not fit gives -1 (or exactly the capacity without a terminator).
            int n = _vsnwprintf(buffer, capacity, format, copy);
            va_end(copy);
            return n;
        },
        kFirstCapacity, kMaxCapacity, kMaxCapacity);
}

int ReplaceAllInWString(std::wstring& text, const std::wstring& target, const std::wstring& replacement) {
    if (target.empty())
        return 0;
    int count = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t found = text.find(target, pos);
        if (found == std::wstring::npos)
            break;
        text.replace(found, target.size(), replacement);
        pos = found + replacement.size();
        ++count;
    }
    return count;
}

#include "services/WideFormat.h"

#include <cstdlib>
#include <wchar.h>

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
    size_t capacity = kFirstCapacity;
    wchar_t* buf = (wchar_t*)malloc(capacity * sizeof(wchar_t));
    if (!buf)
        return std::wstring();
    for (;;) {
        va_list copy;
        va_copy(copy, args);
        // msvcrt's formatter: "%s" is a wide string here, and a result that does
        // not fit gives -1 (or exactly the capacity without a terminator).
        int n = _vsnwprintf(buf, capacity, format, copy);
        va_end(copy);
        if (n >= 0 && (size_t)n < capacity) {
            std::wstring s(buf, (size_t)n);
            free(buf);
            return s;
        }
        size_t next = n < 0 ? capacity * 2 : (size_t)n + 1;
        if (next > kMaxCapacity) {
            free(buf);
            return std::wstring();
        }
        wchar_t* grown = (wchar_t*)realloc(buf, next * sizeof(wchar_t));
        if (!grown) {
            free(buf);
            return std::wstring();
        }
        buf = grown;
        capacity = next;
    }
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

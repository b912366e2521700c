// The buffer loop of the printf-style formatters, narrow and wide: format into
// a malloc buffer and grow it until the text fits.
#pragma once

#include <cstdarg>
#include <cstdlib>
#include <string>
#include <wchar.h>

// format(buffer, capacity) formats into buffer (capacity characters, the
// terminator included) from a fresh copy of its arguments and gives the
// formatter's result. A result n with 0 <= n < capacity is the text. Otherwise
// the buffer grows to n + 1 characters, or to twice its size when n is
// negative (the formatter only says that the text does not fit), and the
// format runs again. The text is empty when the buffer cannot be had, and when
// it would grow past maxCapacity characters, or past maxFailingCapacity after a
// negative result.
template <typename Char, typename Format>
std::basic_string<Char> GrowingFormat(Format format, size_t firstCapacity, size_t maxCapacity,
                                      size_t maxFailingCapacity) {
    size_t capacity = firstCapacity;
    Char* buffer = (Char*)malloc(capacity * sizeof(Char));
    if (!buffer)
        return std::basic_string<Char>();
    for (;;) {
        int n = format(buffer, capacity);
        if (n >= 0 && size_t(n) < capacity) {
            std::basic_string<Char> result(buffer, size_t(n));
            free(buffer);
            return result;
        }
        size_t next = n < 0 ? capacity * 2 : size_t(n) + 1;
        size_t limit = n < 0 ? maxFailingCapacity : maxCapacity;
        if (next > limit || next <= capacity) {
            free(buffer);
            return std::basic_string<Char>();
        }
        Char* grown = (Char*)realloc(buffer, next * sizeof(Char));
        if (!grown) {
            free(buffer);
            return std::basic_string<Char>();
        }
        buffer = grown;
        capacity = next;
    }
}

// GrowingFormat over a va_list formatter such as vsnprintf: every attempt
// formats from a fresh copy of args.
template <typename Char>
std::basic_string<Char> GrowingFormatV(int (*vformat)(Char*, size_t, const Char*, va_list), const Char* format,
                                       va_list args, size_t firstCapacity, size_t maxCapacity,
                                       size_t maxFailingCapacity) {
    return GrowingFormat<Char>(
        [&](Char* buffer, size_t capacity) {
            va_list copy;
            va_copy(copy, args);
            int n = vformat(buffer, capacity, format, copy);
            va_end(copy);
            return n;
        },
        firstCapacity, maxCapacity, maxFailingCapacity);
}

// Wide formatting with msvcrt's formatter (Microsoft semantics: in a wide
// format "%s" takes a wide string and "%hs" a narrow one; a result that does
// not fit gives -1 or exactly the capacity without a terminator), starting
// with firstCapacity characters and giving up past 16 M characters.
inline std::wstring GrowingWideFormat(const wchar_t* format, va_list args, size_t firstCapacity) {
    const size_t maxCapacity = 16 * 1024 * 1024;
    return GrowingFormatV<wchar_t>(_vsnwprintf, format, args, firstCapacity, maxCapacity, maxCapacity);
}

/*
 * Converts null-terminated text between UTF-8, the system code page and UTF-16 using the Windows
 * conversion calls. Each direction first asks for the needed size, then converts into a zeroed
 * scratch buffer and copies that into the returned string. UTF-8 to and from the system code page
 * always passes through UTF-16.
 */
#include "core/TextConvert.h"

#include <windows.h>

#include <stdlib.h>

namespace {

std::wstring MultiByteToWide(UINT codePage, const char* text) {
    if (!text)
        return std::wstring();
    // A length of -1 makes the platform read up to the terminator and include it in the count, so
    // "ab" gives 3.
    int count = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
    if (count <= 0)
        return std::wstring();
    // One spare zeroed element keeps the buffer terminated even if the second call writes fewer
    // characters than counted.
    wchar_t* buffer = (wchar_t*)calloc((size_t)count + 1, sizeof(wchar_t));
    if (!buffer)
        return std::wstring();
    MultiByteToWideChar(codePage, 0, text, -1, buffer, count);
    std::wstring result(buffer);
    free(buffer);
    return result;
}

std::string WideToMultiByte(UINT codePage, const wchar_t* text) {
    if (!text)
        return std::string();
    int count = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (count <= 0)
        return std::string();
    char* buffer = (char*)calloc((size_t)count + 1, 1);
    if (!buffer)
        return std::string();
    WideCharToMultiByte(codePage, 0, text, -1, buffer, count, nullptr, nullptr);
    std::string result(buffer);
    free(buffer);
    return result;
}

}  // namespace

std::wstring Utf8ToWide(const char* text) { return MultiByteToWide(CP_UTF8, text); }

std::string WideToUtf8(const wchar_t* text) { return WideToMultiByte(CP_UTF8, text); }

std::wstring AnsiToWide(const char* text) { return MultiByteToWide(CP_ACP, text); }

std::string WideToAnsi(const wchar_t* text) { return WideToMultiByte(CP_ACP, text); }

std::string Utf8ToAnsi(const char* text) {
    std::wstring wide = Utf8ToWide(text);
    // Null input, a failed conversion and empty input all give an empty wide string here, and all
    // three end as an empty result without a second conversion.
    if (wide.empty())
        return std::string();
    return WideToAnsi(wide.c_str());
}

std::string AnsiToUtf8(const char* text) {
    std::wstring wide = AnsiToWide(text);
    if (wide.empty())
        return std::string();
    return WideToUtf8(wide.c_str());
}

std::string Utf8StringFromAnsi(const char* text) { return AnsiToUtf8(text); }

std::string Utf8StringFromWide(const wchar_t* text) { return WideToUtf8(text); }

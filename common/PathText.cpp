/*
 * Converts text between the ANSI code page, UTF-8 and UTF-16 with the Win32 conversion calls, and
 * reads a small file whole. Each conversion first measures its output, then fills a string of
 * exactly that length.
 */
#include "common/PathText.h"

#include <windows.h>

#include "common/ScopedHandle.h"

namespace {

std::wstring ToWide(UINT codePage, const std::string& text) {
    // Empty input returns early, since a zero length makes the conversion call fail. A failed
    // measure also gives an empty string, so failure and empty text look alike.
    if (text.empty())
        return std::wstring();
    int n = MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring out(size_t(n), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), out.data(), n);
    return out;
}

}  // namespace

std::wstring WideFromAnsi(const std::string& text) { return ToWide(CP_ACP, text); }

std::wstring WideFromUtf8(const std::string& text) { return ToWide(CP_UTF8, text); }

std::string Utf8FromWide(const std::wstring& text) {
    if (text.empty())
        return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return std::string();
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// There is no direct ANSI to UTF-8 call, so UTF-16 is the step between them.
std::string Utf8FromAnsi(const std::string& text) { return Utf8FromWide(WideFromAnsi(text)); }

bool ReadWholeFile(const std::wstring& path, std::string* contents) {
    contents->clear();
    // Other processes may keep the file open for reading or writing while it is read.
    ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    LARGE_INTEGER size;
    // A description is a few kilobytes; anything huge is not one.
    bool ok = GetFileSizeEx(file.Get(), &size) && size.QuadPart < (64 << 20);
    if (ok) {
        contents->resize(size_t(size.QuadPart));
        DWORD got = 0;
        // A zero-byte file needs no read; otherwise a short read counts as failure.
        ok = size.QuadPart == 0 || (ReadFile(file.Get(), contents->data(), DWORD(size.QuadPart), &got, nullptr) &&
                                    got == DWORD(size.QuadPart));
    }
    file.Reset();
    // On any failure the output is left empty rather than partly filled.
    if (!ok)
        contents->clear();
    return ok;
}

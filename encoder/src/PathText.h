// Text and path conversions between the system code page (the interface's
// option values), UTF-16 (Windows file functions) and UTF-8 (FFmpeg's paths).
#pragma once

#include <string>

std::wstring AnsiToWide(const std::string& text);
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);
std::string AnsiToUtf8(const std::string& text);

// The whole file at a UTF-16 path; false when it cannot be read.
bool ReadWholeFile(const std::wstring& path, std::string* contents);

// Conversions between UTF-8, the system code page and UTF-16.
// Every function takes a null-terminated text (nullptr allowed) and gives an
// empty string for nullptr or when the platform cannot convert.
#pragma once

#include <string>

std::wstring Utf8ToWide(const char* text);
std::string WideToUtf8(const wchar_t* text);
std::wstring AnsiToWide(const char* text);
std::string WideToAnsi(const wchar_t* text);
std::string Utf8ToAnsi(const char* text);
std::string AnsiToUtf8(const char* text);

// kept: no caller in this program
std::string Utf8StringFromAnsi(const char* text);
// kept: no caller in this program
std::string Utf8StringFromWide(const wchar_t* text);

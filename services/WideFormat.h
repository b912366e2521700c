// Wide (UTF-16) printf-style formatting and replace-all for std::wstring.
#pragma once

#include <cstdarg>
#include <string>

// Formats like swprintf with Microsoft semantics: in a wide format "%s" takes a
// wide string and "%hs" a narrow one. A NULL format gives an empty string.
std::wstring FormatWString(const wchar_t* format, ...);
std::wstring FormatWStringV(const wchar_t* format, va_list args);

// Replaces every occurrence of target in text, left to right, never searching
// the inserted replacement again. Returns the number of replacements; an empty
// target replaces nothing.
int ReplaceAllInWString(std::wstring& text, const std::wstring& target, const std::wstring& replacement);

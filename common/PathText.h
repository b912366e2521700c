// Text and path conversions between the system code page (the encoder
// library's option values), UTF-16 (Windows file functions) and UTF-8
// (FFmpeg's paths), for the library and the fill-media tool. Named apart from
// core's conversions: the library stays free of core/ (it is a DLL of its
// own), and one name for two functions misleads.
#pragma once

#include <string>

std::wstring WideFromAnsi(const std::string& text);
std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);
std::string Utf8FromAnsi(const std::string& text);

// The whole file at a UTF-16 path; false when it cannot be read.
bool ReadWholeFile(const std::wstring& path, std::string* contents);

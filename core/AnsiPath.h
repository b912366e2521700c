// Wide paths from the user or the system made system-code-page paths.
#pragma once

#include <windows.h>

#include <string>

// The path in the system code page. A path the code page holds comes as it
// is; otherwise every name of it that the code page cannot hold takes its
// short (8.3) form, whose names are ASCII, where the volume gives one. Empty
// for an empty path and when the path cannot be named so: a missing path, or
// a volume without short names (which gives the long names back).
std::string WideToAnsiPath(const wchar_t* path);

// True when the system code page holds the text: its narrow form reads back
// unchanged (a character the code page lacks becomes '?' or a look-alike).
bool CodePageHolds(const std::wstring& text);

// The same with the short form asked of shortPathName (GetShortPathNameW's
// signature); nullptr asks for none.
typedef DWORD(WINAPI* ShortPathNameFunction)(LPCWSTR longPath, LPWSTR shortPath, DWORD units);
std::string WideToAnsiPathVia(const wchar_t* path, ShortPathNameFunction shortPathName);

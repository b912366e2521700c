// Path texts and the folders the program works with.
// The path-component functions read their arguments in the system code page
// (UTF-8 when that reading is empty) and return system-code-page text; the
// backslash is the only separator. Getters give an empty string on failure.
#pragma once

#include <windows.h>

#include <string>

// Path components.
std::string PathLastComponent(std::string path);
std::string PathExtension(std::string path);
std::string PathDeleteExtension(std::string path);
std::string PathAppendExtension(std::string path, std::string extension);
std::string PathDeleteLastComponent(std::string path);
std::string PathAppendComponent(std::string folder, std::string component);

// The same rule as PathDeleteLastComponent on UTF-16 text.
std::wstring PathDeleteLastComponentWide(std::wstring path);

// Folders, as system-code-page text: a folder the code page cannot hold by
// its short form (WideToAnsiPath), empty when it cannot be named so.
std::string GetTempDirectory();    // with its trailing backslash
std::string GetModuleDirectory();  // without a trailing backslash
// kept: no caller in this program
std::string GetModuleNameWithExtension();
std::string GetModuleNameNoExtension();
std::string GetSpecialFolder(HWND owner, int csidl, BOOL create);

// kept: no caller in this program
std::string GetDrivesDirectory();
// kept: no caller in this program
std::string GetDesktopDirectory();
// kept: no caller in this program
std::string GetDocumentsDirectory();
// kept: no caller in this program
std::string GetMusicDirectory();
// kept: no caller in this program
std::string GetVideosDirectory();
// kept: no caller in this program
std::string GetWindowsDirectoryPath();
// kept: no caller in this program
std::string GetSystemDirectoryPath();
// kept: no caller in this program
std::string GetAppDataDirectory();
// kept: no caller in this program
std::string GetLocalAppDataDirectory();
// kept: no caller in this program
std::string GetCommonAppDataDirectory();
// kept: no caller in this program
std::string GetStartupDirectory();
// kept: no caller in this program
std::string GetCommonStartupDirectory();
std::string GetCommonDocumentsDirectory();
// kept: no caller in this program
std::string GetProgramFilesDirectory();
// kept: no caller in this program
std::string GetCommonProgramFilesDirectory();

// True when the UTF-8 path starts with a drive letter, a colon and more.
// kept: no caller in this program
bool PathHasDriveLetter(const std::string& utf8Path);

// Remembers the current folder (with a trailing backslash) on the first call;
// later calls keep what the first one stored.
// kept: no caller in this program
void CacheCurrentDirectory();

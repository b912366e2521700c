/*
 * Takes path texts through UTF-16 for their component work and back to the system code page. Each
 * narrow helper reads its arguments with ReadPath, drops one trailing backslash where it looks at
 * a single path, runs a wide scanner from the end of the text, and converts the result with
 * ToAnsi. The folder getters ask Windows for wide paths in fixed buffers, treat a failed or
 * over-long answer as empty, and convert through WideToAnsiPath. The only shared state is the
 * cached current folder, which a successful CacheCurrentDirectory call fills and nothing later
 * replaces.
 */
#include "core/PathUtil.h"

#include <shlobj.h>

#include <cstring>

#include "core/AnsiPath.h"
#include "core/TextConvert.h"

namespace {

// One unit more than MAX_PATH, so a buffer filled to MAX_PATH characters still ends with a zero.
constexpr size_t kPathUnits = MAX_PATH + 1;  // zero-filled platform buffer

// The argument as UTF-16: system code page first, UTF-8 when that is empty.
std::wstring ReadPath(const std::string& text) {
    std::wstring wide = AnsiToWide(text.c_str());
    if (wide.empty())
        wide = Utf8ToWide(text.c_str());
    return wide;
}

std::string ToAnsi(const std::wstring& wide) { return WideToAnsi(wide.c_str()); }

// The common first step of the one-argument helpers.
std::wstring DropTrailingBackslash(std::wstring text) {
    // Only one backslash goes, and a lone "\" is kept so it does not turn empty; "C:\a\" becomes
    // "C:\a".
    if (text.size() > 1 && text.back() == L'\\')
        text.pop_back();
    return text;
}

std::wstring LastComponent(const std::wstring& text) {
    // Scans back for the last backslash that is not the final character: "C:\a\b.txt" gives
    // "b.txt", and a text with no backslash comes back whole.
    for (size_t i = text.size(); i-- > 0;) {
        if (text[i] == L'\\' && i + 1 != text.size())
            return text.substr(i + 1);
    }
    return text;
}

std::wstring Extension(const std::wstring& text) {
    // A backslash met before any dot means no extension: "C:\a.b\c" gives empty, "b.tar.gz" gives
    // "gz", and "b." gives empty.
    for (size_t i = text.size(); i-- > 0;) {
        if (text[i] == L'\\')
            return std::wstring();
        if (text[i] == L'.')
            return text.substr(i + 1);
    }
    return std::wstring();
}

std::wstring DeleteExtension(const std::wstring& text) {
    size_t n = text.size();
    for (size_t i = n; i-- > 0;) {
        // The scan also stops at the first character after a backslash, so a leading dot never
        // counts: "C:\d\.git" comes back unchanged.
        if (text[i] == L'\\' || (i > 0 && text[i - 1] == L'\\'))
            return text;
        if (text[i] == L'.') {
            if (i == 0)
                return std::wstring();
            // A trailing dot is passed over, so "a.b." gives "a".
            if (i == n - 1)
                continue;
            return text.substr(0, i);
        }
    }
    return text;
}

std::wstring DeleteLastComponent(const std::wstring& text) {
    size_t n = text.size();
    // "C:\a\b" gives "C:\a" and "C:\a" gives "C:", while "\a" and a text with no backslash give
    // empty.
    for (size_t i = n; i-- > 0;) {
        if (text[i] != L'\\')
            continue;
        if (i == 0)
            return std::wstring();
        if (i == n - 1)
            continue;
        return text.substr(0, i);
    }
    return std::wstring();
}

// The module path, or empty when the call fails or the path was cut off.
std::wstring ModulePath() {
    wchar_t buffer[kPathUnits] = {};
    // Only MAX_PATH units are offered, so a length of MAX_PATH means the path was cut and is
    // rejected.
    DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return std::wstring();
    return std::wstring(buffer, length);
}

// An empty first byte is how CacheCurrentDirectory tells that nothing has been stored yet.
char g_currentDirectory[MAX_PATH] = {};

}  // namespace

std::string PathLastComponent(std::string path) {
    std::wstring text = DropTrailingBackslash(ReadPath(path));
    if (text.empty())
        return std::string();
    return ToAnsi(LastComponent(text));
}

std::string PathExtension(std::string path) {
    std::wstring text = DropTrailingBackslash(ReadPath(path));
    if (text.empty())
        return std::string();
    return ToAnsi(Extension(text));
}

std::string PathDeleteExtension(std::string path) {
    std::wstring text = DropTrailingBackslash(ReadPath(path));
    if (text.empty())
        return std::string();
    return ToAnsi(DeleteExtension(text));
}

std::string PathAppendExtension(std::string path, std::string extension) {
    // The base keeps any trailing backslash; only the extension loses one leading dot and one
    // trailing backslash, so "C:\a\file" with ".txt" gives "C:\a\file.txt".
    std::wstring base = ReadPath(path);
    std::wstring ext = ReadPath(extension);
    if (ext.empty())
        return ToAnsi(base);
    if (base.empty())
        return ToAnsi(ext);
    if (!ext.empty() && ext.front() == L'.')
        ext.erase(0, 1);
    if (!ext.empty() && ext.back() == L'\\')
        ext.pop_back();
    return ToAnsi(base + L"." + ext);
}

std::string PathDeleteLastComponent(std::string path) {
    std::wstring text = DropTrailingBackslash(ReadPath(path));
    if (text.empty())
        return std::string();
    return ToAnsi(DeleteLastComponent(text));
}

std::wstring PathDeleteLastComponentWide(std::wstring path) {
    std::wstring text = DropTrailingBackslash(std::move(path));
    if (text.empty())
        return std::wstring();
    return DeleteLastComponent(text);
}

std::string PathAppendComponent(std::string folder, std::string component) {
    std::wstring base = ReadPath(folder);
    std::wstring part = ReadPath(component);
    if (part.empty())
        return ToAnsi(base);
    if (base.empty())
        return ToAnsi(part);
    // One backslash joins the two: the folder's own trailing one is reused, one leading backslash
    // of the component goes, and so does one trailing backslash of the result, so "C:\a\" and
    // "\b\" give "C:\a\b".
    std::wstring result = base;
    if (result.back() != L'\\' && result.size() != 1)
        result += L'\\';
    if (part.front() == L'\\')
        part.erase(0, 1);
    result += part;
    if (!result.empty() && result.back() == L'\\')
        result.pop_back();
    return ToAnsi(result);
}

std::string GetTempDirectory() {
    wchar_t buffer[kPathUnits] = {};
    // GetTempPathW gives the needed size when the buffer is short, which the length >= kPathUnits
    // test catches.
    DWORD length = GetTempPathW(DWORD(kPathUnits), buffer);
    if (length == 0 || length >= kPathUnits)
        return std::string();
    return WideToAnsiPath(buffer);
}

std::string GetModuleDirectory() {
    std::wstring path = ModulePath();
    if (path.empty())
        return std::string();
    return PathDeleteLastComponent(WideToAnsiPath(path.c_str()));
}

std::string GetModuleNameWithExtension() {
    std::wstring path = ModulePath();
    if (path.empty())
        return std::string();
    return PathLastComponent(WideToAnsiPath(path.c_str()));
}

std::string GetModuleNameNoExtension() {
    std::wstring path = ModulePath();
    if (path.empty())
        return std::string();
    // The extension is cut from the full path first, so "C:\app\tool.exe" gives "tool".
    return PathLastComponent(PathDeleteExtension(WideToAnsiPath(path.c_str())));
}

std::string GetSpecialFolder(HWND owner, int csidl, BOOL create) {
    wchar_t buffer[kPathUnits] = {};
    if (!SHGetSpecialFolderPathW(owner, buffer, csidl, create))
        return std::string();
    return WideToAnsiPath(buffer);
}

// Each getter passes no owner window and FALSE for create, so a missing folder gives empty instead
// of being made.
#define ZD_SPECIAL_FOLDER(name, csidl) \
    std::string name() { return GetSpecialFolder(nullptr, csidl, FALSE); }

ZD_SPECIAL_FOLDER(GetDrivesDirectory, CSIDL_DRIVES)
ZD_SPECIAL_FOLDER(GetDesktopDirectory, CSIDL_DESKTOPDIRECTORY)
ZD_SPECIAL_FOLDER(GetDocumentsDirectory, CSIDL_PERSONAL)
ZD_SPECIAL_FOLDER(GetMusicDirectory, CSIDL_MYMUSIC)
ZD_SPECIAL_FOLDER(GetVideosDirectory, CSIDL_MYVIDEO)
ZD_SPECIAL_FOLDER(GetWindowsDirectoryPath, CSIDL_WINDOWS)
ZD_SPECIAL_FOLDER(GetSystemDirectoryPath, CSIDL_SYSTEM)
ZD_SPECIAL_FOLDER(GetAppDataDirectory, CSIDL_APPDATA)
ZD_SPECIAL_FOLDER(GetLocalAppDataDirectory, CSIDL_LOCAL_APPDATA)
ZD_SPECIAL_FOLDER(GetCommonAppDataDirectory, CSIDL_COMMON_APPDATA)
ZD_SPECIAL_FOLDER(GetStartupDirectory, CSIDL_STARTUP)
ZD_SPECIAL_FOLDER(GetCommonStartupDirectory, CSIDL_COMMON_STARTUP)
ZD_SPECIAL_FOLDER(GetCommonDocumentsDirectory, CSIDL_COMMON_DOCUMENTS)
ZD_SPECIAL_FOLDER(GetProgramFilesDirectory, CSIDL_PROGRAM_FILES)
ZD_SPECIAL_FOLDER(GetCommonProgramFilesDirectory, CSIDL_PROGRAM_FILES_COMMON)

#undef ZD_SPECIAL_FOLDER

bool PathHasDriveLetter(const std::string& utf8Path) {
    // A bare "C:" fails because more must follow the colon, while "C:\" passes.
    std::string text = Utf8ToAnsi(utf8Path.c_str());
    if (text.size() <= 2)
        return false;
    char c = text[0];
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return letter && text[1] == ':';
}

void CacheCurrentDirectory() {
    // A failed attempt below leaves the cache empty, so a later call tries again.
    if (g_currentDirectory[0] != 0)
        return;
    wchar_t folder[MAX_PATH] = {};
    // GetCurrentDirectoryW gives the needed size when the buffer is short, so MAX_PATH or more
    // means nothing was read.
    DWORD length = GetCurrentDirectoryW(MAX_PATH, folder);
    if (length == 0 || length >= MAX_PATH)
        return;
    // Leave room for the backslash and the terminator; a text that does not
    // fit is not stored at all rather than cut.
    char converted[MAX_PATH] = {};
    // The passed length leaves out the terminator, so the call does not end the text with a zero;
    // the limit of MAX_PATH - 2 keeps room for the two bytes written below.
    int bytes = WideCharToMultiByte(CP_ACP, 0, folder, int(length), converted, MAX_PATH - 2, nullptr, nullptr);
    if (bytes <= 0)
        return;
    converted[bytes] = '\\';
    converted[bytes + 1] = 0;
    memcpy(g_currentDirectory, converted, size_t(bytes) + 2);
}

// What CacheCurrentDirectory stored; for the tests, which declare it themselves.
const char* CachedCurrentDirectory() { return g_currentDirectory; }

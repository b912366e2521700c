// Files for tests: text conversions between UTF-16, UTF-8 and the system code
// page, whole files read and written in binary through UTF-16 paths, and a
// scratch folder under the temporary folder that is removed with everything in
// it. Narrow paths given to these functions are UTF-8 unless a code page is
// named. Header only, so that every test program can use it.
#pragma once

#include <windows.h>

#include <stdio.h>

#include <atomic>
#include <string>

namespace testfiles {

// Text in a code page (CP_UTF8, CP_ACP) from UTF-16; empty when it cannot be converted.
inline std::string Narrow(const std::wstring& text, UINT codePage = CP_UTF8) {
    int n = WideCharToMultiByte(codePage, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return std::string();
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(codePage, 0, text.c_str(), -1, &out[0], n, nullptr, nullptr);
    out.resize(size_t(n - 1));
    return out;
}

inline std::string Utf8(const std::wstring& text) { return Narrow(text, CP_UTF8); }
// Only for names the system code page holds.
inline std::string Ansi(const std::wstring& text) { return Narrow(text, CP_ACP); }

// UTF-16 of text in a code page; empty when it cannot be converted.
inline std::wstring Wide(const std::string& text, UINT codePage = CP_UTF8) {
    int n = MultiByteToWideChar(codePage, 0, text.c_str(), -1, nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring out(size_t(n), L'\0');
    MultiByteToWideChar(codePage, 0, text.c_str(), -1, &out[0], n);
    out.resize(size_t(n - 1));
    return out;
}

// The file's bytes; false when it cannot be opened.
inline bool ReadFileBytes(const std::wstring& path, std::string& bytes) {
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f)
        return false;
    bytes.clear();
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    fclose(f);
    return true;
}

// The file's bytes; empty when it cannot be opened.
inline std::string ReadFileBytes(const std::wstring& path) {
    std::string bytes;
    ReadFileBytes(path, bytes);
    return bytes;
}

inline std::string ReadFileBytes(const std::string& path, UINT codePage = CP_UTF8) {
    return ReadFileBytes(Wide(path, codePage));
}

// Replaces the file with the bytes; false when it cannot be opened, written or closed.
inline bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    FILE* f = _wfopen(path.c_str(), L"wb");
    if (!f)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

inline bool WriteFileBytes(const std::string& path, const std::string& bytes, UINT codePage = CP_UTF8) {
    return WriteFileBytes(Wide(path, codePage), bytes);
}

// True for an existing file or folder.
inline bool PathExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

inline bool PathExists(const std::string& path, UINT codePage = CP_UTF8) { return PathExists(Wide(path, codePage)); }

// Names in the folder other than "." and "..".
inline int CountEntries(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    int count = 0;
    do {
        std::wstring name = data.cFileName;
        if (name != L"." && name != L"..")
            count++;
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return count;
}

// Removes the folder and everything in it, read-only files too.
inline void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = data.cFileName;
            if (name == L"." || name == L"..")
                continue;
            std::wstring path = folder + L"\\" + name;
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

// A fresh folder "<prefix>-<process id>-<count>" under the temporary folder,
// removed with everything in it when the object goes. Its paths come as UTF-16,
// UTF-8 or system code page, the folder itself or a path relative to it.
class ScratchFolder {
public:
    explicit ScratchFolder(const wchar_t* prefix = L"lumotest") {
        static std::atomic<int> counter{0};
        wchar_t temp[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH + 1, temp);
        root = std::wstring(temp) + prefix + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
               std::to_wstring(++counter);
        // A folder of that name may be left by an earlier run whose process had
        // the same id (a program it started wrote into it after its removal):
        // each scratch folder starts empty.
        RemoveTree(root);
        CreateDirectoryW(root.c_str(), nullptr);
    }
    ~ScratchFolder() { RemoveTree(root); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::wstring& Wide() const { return root; }
    std::wstring Wide(const std::wstring& relative) const { return root + L"\\" + relative; }
    std::string Utf8() const { return testfiles::Utf8(root); }
    std::string Utf8(const std::wstring& relative) const { return testfiles::Utf8(Wide(relative)); }
    std::string Ansi() const { return testfiles::Ansi(root); }
    std::string Ansi(const std::wstring& relative) const { return testfiles::Ansi(Wide(relative)); }

private:
    std::wstring root;
};

}  // namespace testfiles

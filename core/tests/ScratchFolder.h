// A fresh folder under the temporary folder for one test, removed with
// everything in it afterwards. Paths come as UTF-16 and as UTF-8.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

// Each instance owns one folder for its lifetime; copying is disabled so that only one object
// deletes the tree.
class ScratchFolder {
public:
    ScratchFolder() {
        // Shared by every instance in the process, so two scratch folders in one run get different
        // names, and the process id keeps parallel test processes apart.
        static int counter = 0;
        wchar_t temp[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH + 1, temp);
        wchar_t name[64];
        swprintf(name, 64, L"lumocore-%lu-%d", (unsigned long)GetCurrentProcessId(), ++counter);
        root_ = std::wstring(temp) + name;
        // A failure here is not reported; it shows up later when paths under the root cannot be
        // used.
        CreateDirectoryW(root_.c_str(), nullptr);
    }
    ~ScratchFolder() { RemoveTree(root_); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::wstring& Wide() const { return root_; }
    std::wstring Wide(const std::wstring& relative) const { return root_ + L"\\" + relative; }
    std::string Utf8() const { return ToUtf8(root_); }
    std::string Utf8(const std::wstring& relative) const { return ToUtf8(Wide(relative)); }
    // The path in the system code page (only for names the code page holds).
    std::string Ansi(const std::wstring& relative) const { return Convert(Wide(relative), CP_ACP); }

    static std::string ToUtf8(const std::wstring& text) { return Convert(text, CP_UTF8); }

    // Raw file contents, read in binary mode.
    static bool ReadBytes(const std::wstring& path, std::string& bytes) {
        // On a failed open the output string is left untouched; it is cleared only once the file
        // is open.
        FILE* f = _wfopen(path.c_str(), L"rb");
        if (!f) return false;
        bytes.clear();
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.append(buffer, n);
        fclose(f);
        return true;
    }

    static bool WriteBytes(const std::wstring& path, const std::string& bytes) {
        FILE* f = _wfopen(path.c_str(), L"wb");
        if (!f) return false;
        bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        // fclose is checked as well, since buffered data may only fail to reach the disk when the
        // file is closed.
        return fclose(f) == 0 && ok;
    }

    // Names in the folder other than "." and "..".
    static int CountEntries(const std::wstring& folder) {
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
        // A missing or unreadable folder counts as empty.
        if (find == INVALID_HANDLE_VALUE) return 0;
        int count = 0;
        do {
            std::wstring name = data.cFileName;
            if (name != L"." && name != L"..") count++;
        } while (FindNextFileW(find, &data));
        FindClose(find);
        return count;
    }

private:
    static std::string Convert(const std::wstring& text, UINT codePage) {
        // The length of -1 makes both the size and the output include the terminating NUL, which
        // the resize then drops; a failed size query gives empty text.
        int n = WideCharToMultiByte(codePage, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
        if (n <= 0) return std::string();
        std::string out(size_t(n), '\0');
        WideCharToMultiByte(codePage, 0, text.c_str(), -1, &out[0], n, nullptr, nullptr);
        out.resize(size_t(n - 1));
        return out;
    }

    static void RemoveTree(const std::wstring& folder) {
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                std::wstring name = data.cFileName;
                if (name == L"." || name == L"..") continue;
                std::wstring path = folder + L"\\" + name;
                // Clearing the attributes first lets read-only files and folders be deleted.
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveTree(path);
                else
                    DeleteFileW(path.c_str());
            } while (FindNextFileW(find, &data));
            FindClose(find);
        }
        // The folder is removed only after its contents; errors are ignored so the destructor
        // never fails.
        RemoveDirectoryW(folder.c_str());
    }

    std::wstring root_;
};

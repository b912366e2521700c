// What can stand at an output path that an export may not replace, for the
// tests of exports that must fail at once and leave the path as it was: a
// folder (with a file inside), a read-only file, or a file that another
// program holds open, without sharing its deletion or (as a player does)
// sharing it: an open file cannot be replaced either way. Header only.
#pragma once

#include <windows.h>

#include <string>

#include "tests/support/TestFiles.h"

namespace blockedoutput {

enum class Blocker { kFolder, kReadOnlyFile, kHeldFile, kHeldFileSharingDeletion };

struct Case {
    const char* what;
    Blocker blocker;
};
inline constexpr Case kCases[] = {
    {"folder", Blocker::kFolder},
    {"read-only file", Blocker::kReadOnlyFile},
    {"file held open", Blocker::kHeldFile},
    {"file held open sharing its deletion", Blocker::kHeldFileSharingDeletion},
};

// Puts the blocker at path, with contents in the file (inside the folder for
// a folder); Unchanged tells whether it is still as it was made.
class BlockedOutput {
public:
    BlockedOutput(const std::wstring& path, Blocker blocker, const std::string& contents)
        : path_(path),
          blocker_(blocker),
          contents_(contents),
          kept_(blocker == Blocker::kFolder ? path + L"\\inside.txt" : path) {
        if (blocker == Blocker::kFolder && !CreateDirectoryW(path.c_str(), nullptr))
            return;
        if (!testfiles::WriteFileBytes(kept_, contents))
            return;
        if (blocker == Blocker::kReadOnlyFile && !SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY))
            return;
        if (blocker == Blocker::kHeldFile || blocker == Blocker::kHeldFileSharingDeletion) {
            DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
            if (blocker == Blocker::kHeldFileSharingDeletion)
                share |= FILE_SHARE_DELETE;
            held_ = CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
            if (held_ == INVALID_HANDLE_VALUE)
                return;
        }
        attributes_ = GetFileAttributesW(path.c_str());
        ready_ = attributes_ != INVALID_FILE_ATTRIBUTES;
    }
    ~BlockedOutput() { Release(); }
    BlockedOutput(const BlockedOutput&) = delete;
    BlockedOutput& operator=(const BlockedOutput&) = delete;

    bool Ready() const { return ready_; }
    // The other program lets the file go.
    void Release() {
        if (held_ != INVALID_HANDLE_VALUE)
            CloseHandle(held_);
        held_ = INVALID_HANDLE_VALUE;
    }
    // The same attributes and contents as when it was made.
    bool Unchanged() const {
        return GetFileAttributesW(path_.c_str()) == attributes_ && testfiles::ReadFileBytes(kept_) == contents_;
    }
    // Clears the path, so that the next case starts with nothing there.
    void Remove() {
        Release();
        if (blocker_ == Blocker::kFolder) {
            testfiles::RemoveTree(path_);
        } else {
            SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(path_.c_str());
        }
    }

private:
    std::wstring path_;
    Blocker blocker_;
    std::string contents_;
    std::wstring kept_;
    HANDLE held_ = INVALID_HANDLE_VALUE;
    DWORD attributes_ = INVALID_FILE_ATTRIBUTES;
    bool ready_ = false;
};

}  // namespace blockedoutput

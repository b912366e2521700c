// A file's identity: its volume and its number on it, which stay the file's
// when it is renamed or its folder moved. Held folders are found again by
// it, and the encoder library tells its own partial movie from a file that
// took its name.
#pragma once

#include <windows.h>

struct FileKey {
    DWORD volume = 0;
    ULONGLONG index = 0;
    bool operator==(const FileKey& other) const { return volume == other.volume && index == other.index; }
};

// The key of the file a handle is open on (the handle may read its
// attributes); false when the system cannot tell it.
bool KeyOf(HANDLE file, FileKey* key);

// A folder held open while files are made in it, so that they are found
// again after it was renamed or moved on its volume: the encoder library's
// partial movie of a failed run, and the engine's description files.
#pragma once

#include <string>

#include "common/ScopedHandle.h"

class HeldFolder {
public:
    HeldFolder() = default;
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    // Holds the folder that holds the file at path (nothing when it cannot
    // be opened); the folder stays free to be renamed, moved or deleted.
    void HoldFolderOf(const std::wstring& path);
    void Release();

    // The path of a file of the held folder, given as it was when the folder
    // was held, where the folder is now. A path elsewhere, or one whose
    // folder is no longer found, comes back as it is.
    std::wstring Now(const std::wstring& path) const;

private:
    // The held folder's path now; empty when it cannot be found.
    std::wstring FolderNow() const;
    // The names found from the volume's root down to the folder.
    std::wstring FolderFromItsParents() const;

    std::wstring path_;  // as it was held, without its last backslash
    ScopedHandle folder_;
};

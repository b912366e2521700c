// A file that another program has mapped into its memory, as a player or an
// indexer does: it can be read, but not replaced, which only a rename over it
// finds. Header only.
#pragma once

#include <windows.h>

#include <string>

#include "common/ScopedHandle.h"

namespace mappedfile {

class MappedFile {
public:
    explicit MappedFile(const std::wstring& path) {
        ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                      nullptr));
        ScopedHandle mapping(file ? CreateFileMappingW(file.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr) : nullptr);
        // The view keeps the file mapped once both handles are closed.
        view_ = mapping ? MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0) : nullptr;
    }
    // The other program lets the file go.
    ~MappedFile() {
        if (view_)
            UnmapViewOfFile(view_);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool Ready() const { return view_ != nullptr; }

private:
    void* view_ = nullptr;
};

}  // namespace mappedfile

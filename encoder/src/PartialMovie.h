// The movie's file while it is made, beside the output, and renamed to the
// output at the end. It is made only where no file stands: at the output's
// name with ".qzpart", else with ".1.qzpart", ".2.qzpart", ... (kNames names
// in all), so that a file that was there (the user's) is never written. The
// muxer writes through the handle that made it (Writer). It is renamed or
// removed only while the file at its name is still the one made (told by
// its key, FileKey). Run's thread's alone.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <string>

#include "FFmpegHolders.h"
#include "common/FileKey.h"
#include "common/ScopedHandle.h"

class HeldFolder;
class StopSignal;

class PartialMovie {
public:
    static constexpr int kNames = 100;

    PartialMovie() = default;
    PartialMovie(const PartialMovie&) = delete;
    PartialMovie& operator=(const PartialMovie&) = delete;
    // Closes the file if it is still open; the file stays (Remove removes it).
    ~PartialMovie() = default;

    // Makes the file beside the output at the first free name. 0, or the
    // FFmpeg error that stands for the system's (EEXIST when every name is
    // taken); *why is then its text.
    int Create(const std::wstring& outPath, std::string* why);

    // The muxer's writer over the file: writes and seeks go to its handle,
    // and fail with FFmpeg's error for the system's (AVERROR(ENOSPC) for a
    // full disk); a write once stop is raised fails with AVERROR_EXIT. NULL
    // when memory runs out. It is freed before the file is closed.
    IoContextPtr Writer(StopSignal* stop);

    // Closes the written file: 0, or the FFmpeg error of a close that failed
    // (the file may not have been written in full).
    int Close();

    // Renames the file to the output (MoveFileExW, replacing the file there).
    // false when the file at its name is no longer the one made, or the
    // rename fails; *error is then the system's error.
    bool PutInPlace(const std::wstring& outPath, DWORD* error);

    // Closes and removes the file, in its folder where that is now (the
    // output's, held since before the file was made); nothing when no file
    // was made, it was put in place, or the file at its name is another.
    void Remove(const HeldFolder& folder);

private:
    static int Write(void* opaque, uint8_t* buf, int size);
    static int64_t Seek(void* opaque, int64_t offset, int whence);
    int WriteOut(const uint8_t* buf, int size);
    int64_t SeekTo(int64_t offset, int whence);
    // The file at path, opened with the access asked for, when it is the
    // one made; NULL otherwise (the system's error set).
    HANDLE OpenIfMade(const std::wstring& path, DWORD access) const;

    std::wstring path_;  // where the file was made; empty when there is none of ours
    FileKey key_;
    ScopedHandle file_;  // open from its making until Close
    StopSignal* stop_ = nullptr;
};

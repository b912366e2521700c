#include "PartialMovie.h"

#include <errno.h>
#include <stdio.h>

#include "FaultPoint.h"
#include "StopSignal.h"
#include "common/ErrorText.h"
#include "common/HeldFolder.h"

namespace {

// Few, large writes, as FFmpeg's own file writer makes them: the buffer is
// written out only when full, or when the muxer seeks or ends.
constexpr int kWriteBufferSize = 262144;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// FFmpeg's error for a system error of making, writing or closing the file:
// the C runtime's errno for it, so that a failure is told in the same words
// as when FFmpeg wrote the file itself ("No space left on device" for a full
// disk); any other error is an I/O error.
int FFmpegErrorOf(DWORD error) {
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return AVERROR(ENOSPC);
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE: return AVERROR(ENOENT);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE: return AVERROR(EACCES);
    case ERROR_TOO_MANY_OPEN_FILES: return AVERROR(EMFILE);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_NOT_ENOUGH_QUOTA: return AVERROR(ENOMEM);
    case ERROR_NEGATIVE_SEEK:
    case ERROR_INVALID_PARAMETER: return AVERROR(EINVAL);
    default: return AVERROR(EIO);
    }
}

// WriteFile, but a test build's disk is full here: every write of the movie
// fails as the system's does on a disk with no room left.
bool WriteSome(HANDLE file, const uint8_t* buf, int size, DWORD* put) {
    if (FaultAt("full disk")) {
        SetLastError(ERROR_DISK_FULL);
        return false;
    }
    return WriteFile(file, buf, DWORD(size), put, nullptr);
}

// Sets the file that the handle (opened for deletion) is open on to be
// removed when the handle is closed: that file, wherever it is, and no other.
bool MarkForRemoval(HANDLE file) {
    FILE_DISPOSITION_INFO removal = {TRUE};
    return SetFileInformationByHandle(file, FileDispositionInfo, &removal, sizeof removal);
}

}  // namespace

int PartialMovie::Create(const std::wstring& outPath, std::string* why) {
    // Made only where no file stands (CREATE_NEW: the check and the making
    // are one step of the system's); a name that holds anything, a file or a
    // folder, is left for the next. Shared for reading and writing, as
    // FFmpeg's own file writer shares it, but not for deletion: nothing
    // renames or removes it while it is written.
    for (int i = 0; i < kNames; i++) {
        std::wstring name = outPath + (i == 0 ? L"" : L"." + std::to_wstring(i)) + L".qzpart";
        file_.Reset(CreateFileW(name.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES | DELETE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
        if (!file_) {
            DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
                continue;
            int ret = FFmpegErrorOf(error);
            *why = FFmpegErrorText(ret);
            return ret;
        }
        if (!KeyOf(file_.Get(), &key_)) {
            // Not to be told from another file later: removed now, through
            // the handle that made it.
            int ret = FFmpegErrorOf(GetLastError());
            MarkForRemoval(file_.Get());
            file_.Reset();
            *why = FFmpegErrorText(ret);
            return ret;
        }
        path_ = name;
        return 0;
    }
    *why = "no free name beside the movie for its partial file";
    return AVERROR(EEXIST);
}

IoContextPtr PartialMovie::Writer(StopSignal* stop) {
    stop_ = stop;
    MemoryPtr buffer(static_cast<uint8_t*>(av_malloc(kWriteBufferSize)));
    if (!buffer)
        return nullptr;
    IoContextPtr io(avio_alloc_context(buffer.get(), kWriteBufferSize, 1, this, nullptr, &Write, &Seek));
    if (!io)
        return nullptr;
    buffer.release();  // the writer's now
    io->min_packet_size = kWriteBufferSize;
    return io;
}

int PartialMovie::Write(void* opaque, uint8_t* buf, int size) {
    return static_cast<PartialMovie*>(opaque)->WriteOut(buf, size);
}

int64_t PartialMovie::Seek(void* opaque, int64_t offset, int whence) {
    return static_cast<PartialMovie*>(opaque)->SeekTo(offset, whence);
}

int PartialMovie::WriteOut(const uint8_t* buf, int size) {
    if (stop_ && stop_->Raised())
        return AVERROR_EXIT;
    // A write to a disk file puts all of it or fails; a short one is retried.
    for (int left = size; left > 0;) {
        DWORD put = 0;
        if (!WriteSome(file_.Get(), buf, left, &put))
            return FFmpegErrorOf(GetLastError());
        if (put == 0)
            return AVERROR(EIO);
        buf += put;
        left -= int(put);
    }
    return size;
}

int64_t PartialMovie::SeekTo(int64_t offset, int whence) {
    LARGE_INTEGER to, at;
    DWORD method = FILE_BEGIN;
    switch (whence) {
    case AVSEEK_SIZE: return GetFileSizeEx(file_.Get(), &at) ? at.QuadPart : FFmpegErrorOf(GetLastError());
    case SEEK_SET: method = FILE_BEGIN; break;
    case SEEK_CUR: method = FILE_CURRENT; break;
    case SEEK_END: method = FILE_END; break;
    default: return AVERROR(EINVAL);
    }
    to.QuadPart = offset;
    return SetFilePointerEx(file_.Get(), to, &at, method) ? at.QuadPart : FFmpegErrorOf(GetLastError());
}

int PartialMovie::Close() { return file_.Close() ? 0 : FFmpegErrorOf(GetLastError()); }

HANDLE PartialMovie::OpenIfMade(const std::wstring& path, DWORD access) const {
    // Sharing everything, the open itself keeps no one from the file; a link
    // that took the name is opened as itself, not followed.
    ScopedHandle there(CreateFileW(path.c_str(), access | FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    FileKey found;
    if (!there)
        return nullptr;
    if (!KeyOf(there.Get(), &found) || !(found == key_)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return there.Release();
}

bool PartialMovie::PutInPlace(const std::wstring& outPath, DWORD* error) {
    if (path_.empty()) {
        *error = ERROR_FILE_NOT_FOUND;
        return false;
    }
    // The file at its name must be the one made: its folder may have been
    // moved meanwhile, and another file put at its old path. It is then
    // renamed by its name (a file swapped in between the two steps is not
    // seen).
    if (!ScopedHandle(OpenIfMade(path_, 0))) {
        *error = GetLastError();
        return false;
    }
    if (!MoveFileExW(path_.c_str(), outPath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
        *error = GetLastError();
        return false;
    }
    path_.clear();
    return true;
}

void PartialMovie::Remove(const HeldFolder& folder) {
    file_.Reset();
    if (path_.empty())
        return;
    // Removed through a handle on the file found to be the one made, so that
    // no other file is removed in its place.
    ScopedHandle made(OpenIfMade(folder.Now(path_), DELETE));
    if (made)
        MarkForRemoval(made.Get());
    path_.clear();
}

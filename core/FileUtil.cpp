#include "core/FileUtil.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "core/CFRef.h"
#include "core/PathUtil.h"
#include "common/ScopedHandle.h"
#include "core/TextConvert.h"
#include "core/ZDData.h"

namespace {

// A narrow path resolved for the two routes: `wide` (when not empty) for the
// W functions, `ansi` for the A functions.
struct ResolvedPath {
    bool utf8 = false;
    std::wstring wide;
    std::string ansi;
};

ResolvedPath ResolvePath(const char* path) {
    ResolvedPath r;
    int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
    if (units > 0) {
        r.utf8 = true;
        wchar_t* buffer = (wchar_t*)calloc(size_t(units) + 1, sizeof(wchar_t));
        if (buffer) {
            MultiByteToWideChar(CP_UTF8, 0, path, -1, buffer, units);
            r.wide = buffer;
            free(buffer);
        }
        r.ansi = Utf8ToAnsi(path);
        if (r.ansi.empty())
            r.ansi = path;
    } else {
        // Not UTF-8: the bytes are system code page already.
        r.ansi = path;
    }
    return r;
}

// The path as UTF-16 whichever encoding it came in.
std::wstring WidePath(const ResolvedPath& r) { return r.wide.empty() ? AnsiToWide(r.ansi.c_str()) : r.wide; }

// Makes the missing parents of a folder and then the folder, all through the
// wide functions, so that names outside the system code page work too.
BOOL MakeDirectoryTreeWide(const std::wstring& path) {
    std::wstring parent = PathDeleteLastComponentWide(path);
    if (parent.size() >= 3 && GetFileAttributesW(parent.c_str()) == INVALID_FILE_ATTRIBUTES)
        MakeDirectoryTreeWide(parent);
    return CreateDirectoryW(path.c_str(), nullptr);
}

FILE* OpenStream(const ResolvedPath& r, const wchar_t* wideMode, const char* mode) {
    FILE* stream = nullptr;
    if (!r.wide.empty())
        stream = _wfopen(r.wide.c_str(), wideMode);
    if (!stream)
        stream = fopen(r.ansi.c_str(), mode);
    return stream;
}

// A name beside the target for the new contents, unique per thread.
std::wstring SideName(const std::wstring& target) {
    wchar_t suffix[24];
    swprintf(suffix, 24, L".~wr%lx", (unsigned long)GetCurrentThreadId());
    return target + suffix;
}

std::string SideName(const std::string& target) {
    char suffix[24];
    snprintf(suffix, sizeof(suffix), ".~wr%lx", (unsigned long)GetCurrentThreadId());
    return target + suffix;
}

bool WriteAll(FILE* stream, const UInt8* bytes, size_t length) {
    bool ok = true;
    if (length != 0 && bytes)
        ok = fwrite(bytes, 1, length, stream) == length;
    if (fflush(stream) != 0)
        ok = false;
    if (fclose(stream) != 0)
        ok = false;
    return ok;
}

}  // namespace

DWORD GetPathAttributes(const char* path) {
    if (!path)
        return INVALID_FILE_ATTRIBUTES;
    ResolvedPath r = ResolvePath(path);
    if (!r.wide.empty())
        return GetFileAttributesW(r.wide.c_str());
    return GetFileAttributesA(r.ansi.c_str());
}

BOOL SetPathAttributes(const char* path, DWORD attributes) {
    if (!path)
        return FALSE;
    ResolvedPath r = ResolvePath(path);
    if (!r.wide.empty())
        return SetFileAttributesW(r.wide.c_str(), attributes);
    return SetFileAttributesA(r.ansi.c_str(), attributes);
}

int FileExistsWithKind(const char* path, int* isDirectory) {
    if (!path)
        return 0;
    DWORD attributes = GetPathAttributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return 0;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && isDirectory)
        *isDirectory = 1;
    return 1;
}

int FileExists(const char* path) {
    if (!path)
        return 0;
    return FileExistsWithKind(path, nullptr);
}

int MakeDirectory(const char* path) {
    if (!path)
        return 0;
    if (FileExists(path))
        return 1;
    ResolvedPath r = ResolvePath(path);
    if (!r.wide.empty()) {
        if (CreateDirectoryW(r.wide.c_str(), nullptr) == 1)
            return 1;
        if (GetLastError() == ERROR_PATH_NOT_FOUND && MakeDirectoryTreeWide(r.wide))
            return 1;
    }
    if (CreateDirectoryA(r.ansi.c_str(), nullptr))
        return 1;
    return MakeDirectoryTree(r.ansi);
}

BOOL MakeDirectoryTree(const std::string& ansiPath) {
    std::string parent = PathDeleteLastComponent(ansiPath);
    if (parent.size() >= 3 && GetFileAttributesA(parent.c_str()) == INVALID_FILE_ATTRIBUTES)
        MakeDirectoryTree(parent);
    return CreateDirectoryA(ansiPath.c_str(), nullptr);
}

int DeleteDirectory(const char* path) {
    if (!path)
        return 0;
    if (!FileExists(path))
        return 1;
    ResolvedPath r = ResolvePath(path);
    if (!r.wide.empty())
        return RemoveDirectoryW(r.wide.c_str());
    return RemoveDirectoryA(r.ansi.c_str());
}

int MakeParentDirectory(const char* path) {
    if (!path)
        return 0;
    // The parent is found on the UTF-16 form, so that no character is lost
    // on the way through the system code page.
    std::wstring parent = PathDeleteLastComponentWide(WidePath(ResolvePath(path)));
    if (parent.empty())
        return 0;
    std::string utf8Parent = WideToUtf8(parent.c_str());
    if (FileExists(utf8Parent.c_str()))
        return 1;
    return MakeDirectory(utf8Parent.c_str());
}

int CreateFileWithAttributes(const char* path, DWORD attributes) {
    if (!path)
        return 0;
    if (GetPathAttributes(path) != INVALID_FILE_ATTRIBUTES)
        return SetPathAttributes(path, attributes);
    ResolvedPath r = ResolvePath(path);
    const DWORD access = GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL;
    ScopedHandle file;
    if (!r.wide.empty())
        file.Reset(
            CreateFileW(r.wide.c_str(), access, 0, nullptr, OPEN_ALWAYS, attributes | FILE_ATTRIBUTE_NORMAL, nullptr));
    else
        file.Reset(
            CreateFileA(r.ansi.c_str(), access, 0, nullptr, OPEN_ALWAYS, attributes | FILE_ATTRIBUTE_NORMAL, nullptr));
    return file ? 1 : 0;
}

BOOL RemoveFile(const char* path) {
    if (!path)
        return FALSE;
    ResolvedPath r = ResolvePath(path);
    if (!r.wide.empty())
        return DeleteFileW(r.wide.c_str());
    return DeleteFileA(r.ansi.c_str());
}

CFMutableDataRef ReadFileData(const char* path) {
    if (!path || !FileExists(path))
        return nullptr;
    // Binary mode: the bytes as they are on disk. Text mode would end the read
    // at a byte 0x1A, which UTF-16 text holds in characters such as U+041A.
    FILE* stream = OpenStream(ResolvePath(path), L"rb", "rb");
    if (!stream) {
        fprintf(stderr, "Cannot open %s for reading.\n", path);
        return nullptr;
    }
    WholeRead result;
    CFMutableDataRef data = ReadStreamData(stream, &result);
    fclose(stream);
    if (result == WholeRead::kNoRoom)
        fprintf(stderr, "Cannot alloc buffer for reading.\n");
    return data;
}

WholeRead ReadWholeStream(FILE* stream, WholeReadRoom room, void* context, size_t* read) {
    *read = 0;
    long long size = -1;
    if (_fseeki64(stream, 0, SEEK_END) == 0)
        size = _ftelli64(stream);
    rewind(stream);
    // The readers' results (a CF data, a byte blob) hold at most 2^31 - 1 bytes.
    if (size < 0 || size > 0x7fffffffLL)
        return WholeRead::kNoSize;
    if (size == 0)
        return WholeRead::kDone;
    void* bytes = room(context, size_t(size));
    if (!bytes)
        return WholeRead::kNoRoom;
    // In steps, each its own fread: what a C library reports for a read that
    // fails after some bytes (their count, or none) then never matters. A
    // step stops at a read error as at the end of the file; the stream's
    // error flag tells the two apart.
    const size_t kStep = 1 << 20;
    size_t got = 0;
    while (got < size_t(size)) {
        size_t want = std::min(kStep, size_t(size) - got);
        size_t n = fread((UInt8*)bytes + got, 1, want, stream);
        got += n;
        if (n < want)
            break;
    }
    if (ferror(stream))
        return WholeRead::kReadError;
    *read = got;
    return WholeRead::kDone;
}

CFMutableDataRef ReadStreamData(FILE* stream, WholeRead* result) {
    CFRef<CFMutableDataRef> data(CFDataCreateMutable(kCFAllocatorDefault, 0));
    size_t read = 0;
    WholeRead outcome = WholeRead::kNoRoom;
    if (data)
        outcome = ReadWholeStream(
            stream,
            [](void* context, size_t size) -> void* {
                CFMutableDataRef room = (CFMutableDataRef)context;
                CFDataSetLength(room, CFIndex(size));
                return ZDDataGetLength(room) == size ? ZDDataGetBytePtr(room) : nullptr;
            },
            data.get(), &read);
    if (result)
        *result = outcome;
    if (outcome != WholeRead::kDone)
        return nullptr;
    CFDataSetLength(data, CFIndex(read));
    return data.release();
}

int WriteDataToFile(CFTypeRef data, const char* path) {
    if (!data || !path || CFGetTypeID(data) != CFDataGetTypeID())
        return 0;
    MakeParentDirectory(path);
    // A folder or a read-only file in the way is never replaced.
    DWORD existing = GetPathAttributes(path);
    if (existing != INVALID_FILE_ATTRIBUTES && (existing & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
        return 0;
    ResolvedPath r = ResolvePath(path);
    const UInt8* bytes = ZDDataGetBytePtr(data);
    size_t length = ZDDataGetLength(data);

    if (!r.wide.empty()) {
        std::wstring side = SideName(r.wide);
        FILE* stream = _wfopen(side.c_str(), L"w");
        if (stream) {
            bool ok = WriteAll(stream, bytes, length) &&
                      MoveFileExW(side.c_str(), r.wide.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
            if (!ok)
                DeleteFileW(side.c_str());
            return ok ? 1 : 0;
        }
    }
    std::string side = SideName(r.ansi);
    FILE* stream = fopen(side.c_str(), "w");
    if (!stream)
        return 0;
    bool ok = WriteAll(stream, bytes, length) &&
              MoveFileExA(side.c_str(), r.ansi.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok)
        DeleteFileA(side.c_str());
    return ok ? 1 : 0;
}

int Utf8LeadingLetterKind(const char* text) {
    if (!text || text[0] == 0)
        return -1;
    unsigned char lead = (unsigned char)text[0];
    if ((lead >= 'A' && lead <= 'Z') || (lead >= 'a' && lead <= 'z'))
        return 1;
    if (lead < 0x80)
        return -1;
    unsigned char next = (unsigned char)text[1];
    if (next == 0 || next < 0x80)
        return -1;
    if (lead == 0xC3 && next <= 0xBF && next != 0x97 && next != 0xB7)
        return 2;
    if (lead >= 0xC4 && lead <= 0xC9 && next <= 0xBF)
        return 2;
    if (lead == 0xCA && next <= 0xAF)
        return 2;
    return -1;
}

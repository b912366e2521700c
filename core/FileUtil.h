// Files and folders on narrow paths. A path that is valid UTF-8 goes to the
// wide Windows functions; any other text is taken as system code page and
// goes to the narrow ones. Failures are reported by the result only.
#pragma once

#include <CoreFoundation/CoreFoundation.h>
#include <windows.h>

#include <cstdio>
#include <string>

// INVALID_FILE_ATTRIBUTES when the path does not exist, and for nullptr.
DWORD GetPathAttributes(const char* path);
BOOL SetPathAttributes(const char* path, DWORD attributes);
// 1 when the file or folder exists; sets *isDirectory to 1 for a folder.
int FileExistsWithKind(const char* path, int* isDirectory);
int FileExists(const char* path);

// 1 when the folder exists (or the path is a file) or was made with its parents.
int MakeDirectory(const char* path);
// Makes the missing parents of a system-code-page path, then the folder itself.
BOOL MakeDirectoryTree(const std::string& ansiPath);
// 1 when the path does not exist or the empty folder was removed.
// kept: no caller in this program
int DeleteDirectory(const char* path);
// 1 when the folder of a file path exists or was made.
int MakeParentDirectory(const char* path);
// An existing path gets the attributes; a missing one becomes an empty file.
// kept: no caller in this program
int CreateFileWithAttributes(const char* path, DWORD attributes);
BOOL RemoveFile(const char* path);

// The whole file read in binary mode: a new mutable data holding its bytes as
// they are on disk, or nullptr. Prints "Cannot open %s for reading.\n" to
// standard error when an existing file does not open, and "Cannot alloc
// buffer for reading.\n" when no room can be had for its bytes.
CFMutableDataRef ReadFileData(const char* path);

// The read under every whole-file reader of the core library and the code
// above it: a stream opened in binary mode, read from its start into the
// room that room(context, size) gives for the file's size in bytes (nullptr:
// none; not asked for an empty file). A read error anywhere fails the read,
// whatever came before it; a file that shrank meanwhile gives what it still
// held, its count in *read.
enum class WholeRead { kDone, kNoSize, kNoRoom, kReadError };
using WholeReadRoom = void* (*)(void* context, size_t size);
WholeRead ReadWholeStream(FILE* stream, WholeReadRoom room, void* context, size_t* read);
// The same read into a new mutable data of the bytes read, or nullptr; what
// the read came to goes to *result when that is not nullptr.
CFMutableDataRef ReadStreamData(FILE* stream, WholeRead* result);
// Writes the data in text mode (LF reaches the file as CR LF), making missing
// parent folders. The file is written beside the target and then moved over
// it, so a failed write leaves an existing file as it was. 1 on success.
int WriteDataToFile(CFTypeRef data, const char* path);

// Encoding guess by the first letter: 1 for an ASCII letter, 2 for a
// two-byte UTF-8 letter U+00C0..U+02AF, -1 otherwise.
int Utf8LeadingLetterKind(const char* text);

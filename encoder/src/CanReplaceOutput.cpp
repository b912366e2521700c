#include "CanReplaceOutput.h"

#include <windows.h>

#include "OwnedHandle.h"

bool CanReplaceOutput(const std::wstring& path) {
    if (path.empty())
        return false;
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // Nothing there: the movie's own file is made beside it later, and a
        // missing folder is found then.
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    // A read-only file is refused by its attribute, as Windows refuses to
    // delete it: the open below does not refuse it on every system. A folder
    // is never replaced by a movie.
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
        return false;
    // Opening for deletion, sharing everything, fails when another program
    // holds the file without sharing its deletion, or when the user may not
    // delete it. The open alone changes nothing: nothing is asked of the handle.
    OwnedHandle file(CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return bool(file);
}

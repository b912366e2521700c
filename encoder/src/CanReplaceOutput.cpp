#include "CanReplaceOutput.h"

#include <windows.h>

#include "common/ErrorText.h"
#include "common/ScopedHandle.h"

bool CanReplaceOutput(const std::wstring& path, std::string* why) {
    auto refused = [why](std::string text) {
        if (why)
            *why = std::move(text);
        return false;
    };
    if (path.empty())
        return refused(std::string());
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // Nothing there: the movie's own file is made beside it later, and a
        // missing folder is found then.
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || refused(SystemErrorText(error));
    }
    // A read-only file is refused by its attribute, as Windows refuses to
    // delete it: the open below does not refuse it on every system. A folder
    // is never replaced by a movie.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return refused("a folder stands at the path");
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return refused("the file is read-only");
    // Opening for deletion, sharing nothing, fails when another program holds
    // the file open to read, write or delete it, whether it shares its
    // deletion or not, or when the user may not delete it. The open alone
    // changes nothing: nothing is asked of the handle.
    ScopedHandle file(CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file || refused(SystemErrorText(GetLastError()));
}

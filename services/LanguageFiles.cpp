/*
 * Reads and writes whole language files by path: checks for existence, raw byte reads,
 * property-list parsing of those bytes, and stdio writes.
 */
#include "services/LanguageFiles.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "core/CFRef.h"
#include "core/FileUtil.h"
#include "core/TextConvert.h"
#include "core/ZDPropertyList.h"

bool LanguageFileExists(const std::string& path) {
    if (path.empty())
        return false;
    std::wstring wide = AnsiToWide(path.c_str());
    // When the converted path is empty, the ANSI call checks the path as given.
    DWORD attributes = wide.empty() ? GetFileAttributesA(path.c_str()) : GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES;
}

CFMutableDataRef LoadDataFromPath(const char* path) {
    if (!path || !*path)
        return nullptr;
    return ReadFileData(path);
}

CFPropertyListRef LoadPropertyListFromPath(const char* path, std::string* errorText) {
    CFRef<CFMutableDataRef> data(LoadDataFromPath(path));
    // The read bytes are released when data leaves scope; a failed read passes NULL to the parser.
    return ZDPropertyListCreateFromFileBytes(data, errorText);
}

bool SaveDataToPath(CFDataRef data, const char* path) {
    if (!data || !path || !*path)
        return false;
    FILE* f = fopen(path, "w");
    if (!f)
        return false;
    bool ok = true;
    CFIndex length = CFDataGetLength(data);
    if (length > 0) {
        const UInt8* bytes = CFDataGetBytePtr(data);
        ok = bytes && fwrite(bytes, 1, (size_t)length, f) == (size_t)length;
    }
    // A write error may show only at flush or close, so both results count.
    if (fflush(f) != 0)
        ok = false;
    if (fclose(f) != 0)
        ok = false;
    return ok;
}

int SavePropertyListToPath(CFPropertyListRef list, const char* path) {
    if (!list || !path || !*path)
        return -1;
    return ZDPropertyListWriteToFile(list, path);
}

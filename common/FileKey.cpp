/*
 * Builds a file's key from an open handle: its volume serial and a 64-bit index.
 */
#include "common/FileKey.h"

bool KeyOf(HANDLE file, FileKey* key) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info))
        return false;
    *key = {info.dwVolumeSerialNumber, (ULONGLONG(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return true;
}

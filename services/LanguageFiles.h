// Whole-file reading and writing of the language list and language packs.
// Paths are C strings in the system code page; files are read whole in binary
// mode (the XML reader takes UTF-8 or UTF-16 and any line ends) and written in
// text mode.
#pragma once

#include <string>

#include <CoreFoundation/CoreFoundation.h>

// True when the path names an existing file or folder; false for an empty path.
bool LanguageFileExists(const std::string& path);

// The file's bytes as they are on disk, or NULL when it cannot be opened or
// read. New object; the caller releases it.
CFMutableDataRef LoadDataFromPath(const char* path);
// The file parsed as an XML property list (immutable), or NULL. When the
// reader refuses the file's text, its error text goes to *errorText when that
// is given (empty when the file reads or cannot be read at all).
CFPropertyListRef LoadPropertyListFromPath(const char* path, std::string* errorText = nullptr);

// Writes the data's bytes to the file in text mode; false when the file cannot
// be opened, written or closed.
// kept: no caller in this program
bool SaveDataToPath(CFDataRef data, const char* path);
// Writes the property list as XML; 0 on success, -1 on failure.
// kept: no caller in this program
int SavePropertyListToPath(CFPropertyListRef list, const char* path);

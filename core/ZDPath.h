// Path operations on CF strings: components, extensions, the drive-letter test
// and the file-system representation. The backslash is the only separator.
// Every string result is new and owned by the caller. A null or non-string
// argument gives nullptr (0 for the tests and the representation members).
// Members that read a string's units copy them, when the library offers no
// direct pointer, into a buffer of ZD_PATH_MAX_UNITS units; a string that does
// not fit gives the failure value. The append members always build in that
// buffer, so their result stays below ZD_PATH_MAX_UNITS units.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#define ZD_PATH_MAX_UNITS 1040

// 1 for "X:..." (an ASCII letter and a colon); the separator is not used.
// kept: no caller in this program
int ZDPathIsAbsolute(CFTypeRef string);
int ZDPathIsAbsoluteWithSeparator(CFTypeRef string, CFTypeRef separator);

// The pieces between separators (nullptr separator: the backslash).
// kept: no caller in this program
CFArrayRef ZDPathComponents(CFTypeRef string);
CFArrayRef ZDPathComponentsWithSeparator(CFTypeRef string, CFTypeRef separator);

// Stores a new zone block through *out (free it with ZDFreeAndClear); 1 on success.
// kept: no caller in this program
int ZDStringCopyFileSystemRepresentation(CFTypeRef string, char** out);
// kept: no caller in this program
bool ZDStringGetFileSystemRepresentation(CFTypeRef string, char* buffer, CFIndex bufferSize);
// Frees *block when both pointers are set and clears it; always 1.
// kept: no caller in this program
int ZDFreeAndClear(char** block);

// "C:\dir\file.txt" gives "file.txt"; a text without an inner backslash is returned as passed.
// kept: no caller in this program
CFStringRef ZDPathLastComponent(CFTypeRef string);
// The units after the last dot of the last component, else an empty string.
// kept: no caller in this program
CFStringRef ZDPathExtension(CFTypeRef string);
// path + "\" + component, without a trailing backslash; a copy of the path when
// the result would not fit the buffer.
// kept: no caller in this program
CFStringRef ZDPathAppendComponent(CFTypeRef path, CFTypeRef component);
// kept: no caller in this program
CFStringRef ZDPathDeleteLastComponent(CFTypeRef string);
// path (without its trailing backslash) + "." + extension; nullptr when it would not fit.
// kept: no caller in this program
CFStringRef ZDPathAppendExtension(CFTypeRef path, CFTypeRef extension);
// A trailing dot counts as the extension separator.
// kept: no caller in this program
CFStringRef ZDPathDeleteExtension(CFTypeRef string);

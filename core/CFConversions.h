// Text and bytes between std::string, CF strings, CF data and ZDBaseBuffer.
// Narrow text goes into CF strings as UTF-8, or as ASCII when it is not valid
// UTF-8. Every CF object and buffer returned is new and owned by the caller
// (CFRelease, delete).
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <string>

class ZDBaseBuffer;

// The string's UTF-8 text; empty for nullptr, a non-string or an empty string.
// kept: no caller in this program
std::string StdStringFromCFString(CFTypeRef string);
// A new empty mutable string for an empty text; nullptr when the text fits neither encoding.
CFStringRef CFStringFromStdString(const std::string& text);
// A new empty mutable string for no buffer or an empty one; nullptr when the bytes fit neither encoding.
// kept: no caller in this program
CFStringRef CFStringFromBuffer(const ZDBaseBuffer* buffer);

// A new empty buffer for nullptr or empty input; nullptr when the bytes cannot be had.
ZDBaseBuffer* BufferFromCFData(CFTypeRef data);
// kept: no caller in this program
ZDBaseBuffer* BufferFromCFString(CFTypeRef string);
// The text's bytes as its CF string encodes them, else the text's own bytes.
ZDBaseBuffer* BufferFromStdString(const std::string& text);

// XML property-list files, and data, dictionaries and strings read from or
// written to files named by a narrow path, a CF string or a file URL.
// Narrow paths are UTF-8; a path that is no valid UTF-8 and does not start
// with a letter is taken as system code page. Results are owned by the caller.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <string>

// The file's bytes, read whole in binary mode, or nullptr; "Cannot open `%s'
// for reading.\n" goes to standard error when the file cannot be opened at all.
CFDataRef ZDDataCreateFromFile(const char* path);
// An immutable property list parsed from the file, or nullptr. When the
// reader refuses the file's text, its error text (with the line and column
// where it gives them) goes to *errorText when that is given; the text stays
// empty when the file reads or cannot be read at all.
CFPropertyListRef ZDPropertyListCreateFromFile(const char* path, std::string* errorText = nullptr);
// The part of a property-list file's bytes that its reader takes: an 8-bit
// text (UTF-8, the system code page) ends at a DOS end-of-file byte (0x1A),
// which no XML text holds, as when such files were read in text mode; a
// UTF-16 text, whose characters may hold that byte, is taken whole. New.
CFDataRef ZDPropertyListCreateFileText(CFDataRef bytes);
// The immutable property list of a property-list file's bytes (its file text
// above), or nullptr; nullptr bytes give nullptr. The reader's error text
// goes to *errorText as for ZDPropertyListCreateFromFile.
CFPropertyListRef ZDPropertyListCreateFromFileBytes(CFDataRef bytes, std::string* errorText);
// 0 when written, -1 on failure (also for a null path or property list).
int ZDPropertyListWriteToFile(CFPropertyListRef propertyList, const char* path);
// The first step of the property-list writers: the property list as XML data,
// parsed back with mutable containers and leaves to prove that it reads. The
// parsed copy is the result and the XML goes to *xml, both new; nullptr, with
// nothing in *xml, when either step fails (a parser error text is shown with
// CFShow).
CFPropertyListRef ZDPropertyListCreateCheckedCopy(CFPropertyListRef propertyList, CFDataRef* xml);

CFPropertyListRef ZDPropertyListCreateFromXMLData(CFDataRef xml, CFOptionFlags mutability, CFPropertyListFormat* format,
                                                  CFStringRef* errorString);
// nullptr for the old text format (1) and when no XML comes out.
// kept: no caller in this program
CFDataRef ZDPropertyListCreateXMLData(CFPropertyListRef propertyList, CFPropertyListFormat format);
// kept: no caller in this program
int ZDPropertyListIsValid(CFPropertyListRef propertyList, CFPropertyListFormat format);

// Paths as CF strings.
CFDataRef ZDDataCreateWithContentsOfFile(CFTypeRef path);
// 1 on success, 0 on failure.
int ZDDataWriteToFile(CFTypeRef data, CFTypeRef path);
// kept: no caller in this program
CFPropertyListRef ZDDictionaryCreateWithContentsOfFile(CFTypeRef path);
// 0 when written, -1 on failure or bad arguments.
// kept: no caller in this program
int ZDDictionaryWriteToFile(CFTypeRef dictionary, CFTypeRef path);
// The file's text in the encoding (a Foundation encoding number), CR LF line
// ends as LF; nullptr when the file cannot be read or decoded.
CFStringRef ZDStringCreateWithContentsOfFile(CFTypeRef path, unsigned int encoding);
// kept: no caller in this program
CFStringRef ZDStringCreateWithContentsOfURL(CFURLRef url, unsigned int encoding);
// 1 on success, 0 on failure; the atomically flag is not used.
int ZDStringWriteToFile(CFTypeRef string, CFTypeRef path, int atomically, unsigned int encoding);
// kept: no caller in this program
int ZDStringWriteToURL(CFTypeRef string, CFURLRef url, int atomically, unsigned int encoding);

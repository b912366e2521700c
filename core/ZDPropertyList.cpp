/*
 * Reads and writes XML property lists and whole files, with paths given as narrow strings, CF
 * strings or file URLs. ZDPropertyListCreateFromFile reads the bytes through ZDDataCreateFromFile,
 * cuts them with ZDPropertyListCreateFileText, then parses them with the CF XML parser. Writing
 * first serializes and reparses the list in ZDPropertyListCreateCheckedCopy, then writes the copy
 * through a CF write stream, falling back to the core file writer with the saved XML when that
 * stream will not open. CF-string and URL variants turn their path into a std::string, an empty
 * one meaning failure, before calling the narrow-path routines or the core writer.
 */
#include "core/ZDPropertyList.h"

#include <windows.h>

#include <cstdio>

#include "core/CFRef.h"
#include "core/FileUtil.h"
#include "core/TextConvert.h"
#include "core/ZDCoreTypes.h"
#include "core/ZDString.h"

namespace {

bool IsValidUtf8(const char* text) {
    // Asks only for the needed length; with MB_ERR_INVALID_CHARS an invalid byte sequence makes
    // that count 0.
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0) > 0;
}

// The UTF-8 form of a narrow path: a path that starts with a letter, or is
// valid UTF-8 already, stays as it is; any other is system code page.
std::string Utf8FormOfPath(const char* path) {
    if (Utf8LeadingLetterKind(path) != -1 || IsValidUtf8(path))
        return path;
    return AnsiToUtf8(path);
}

bool HasType(CFTypeRef object, CFTypeID type) { return object && CFGetTypeID(object) == type; }

// The path as the C library's fopen takes it, after a round trip through a
// file URL: that serves system-code-page paths that the first route missed.
std::string PathThroughUrl(const char* path) {
    // UTF-8 is tried first; bytes that are not valid UTF-8 fail it and are read in the system
    // encoding instead.
    CFRef<CFStringRef> string(CFStringCreateWithCString(kCFAllocatorDefault, path, kCFStringEncodingUTF8));
    if (!string)
        string.reset(CFStringCreateWithCString(kCFAllocatorDefault, path, CFStringGetSystemEncoding()));
    CFRef<CFURLRef> url(string ? CFURLCreateWithFileSystemPath(kCFAllocatorDefault, string, kCFURLPOSIXPathStyle, false)
                               : nullptr);
    CFRef<CFStringRef> copied(url ? CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle) : nullptr);
    // The URL's path comes back as a CF string and is narrowed to the ANSI code page, the form
    // fopen takes; any failed step yields an empty string.
    return copied ? Utf8ToAnsi(ZDStringToStdString(copied).c_str()) : std::string();
}

// A file URL of the path: its bytes as UTF-8, else in the system encoding.
CFURLRef FileUrlOfPath(const std::string& path) {
    CFRef<CFStringRef> string(CFStringCreateWithCString(kCFAllocatorDefault, path.c_str(), kCFStringEncodingUTF8));
    if (!string)
        string.reset(CFStringCreateWithCString(kCFAllocatorDefault, path.c_str(), CFStringGetSystemEncoding()));
    if (!string)
        return nullptr;
    return CFURLCreateWithFileSystemPath(kCFAllocatorDefault, string, kCFURLPOSIXPathStyle, false);
}

// Writes the XML through the file writer of the core library (text mode).
int WriteXmlWithFileWriter(CFDataRef xml, const std::string& utf8Path) {
    // The XML bytes are decoded as UTF-8 and re-encoded with the core string encoder before they
    // reach WriteDataToFile; 0 or -1 matches what ZDPropertyListWriteToFile passes on as its own
    // result.
    CFRef<CFStringRef> text(CFStringCreateFromExternalRepresentation(kCFAllocatorDefault, xml, kCFStringEncodingUTF8));
    if (!text)
        return -1;
    CFRef<CFDataRef> bytes(ZDStringCreateDataWithEncoding(text, ZD_UTF8_STRING_ENCODING));
    return (bytes && WriteDataToFile(bytes, utf8Path.c_str())) ? 0 : -1;
}

std::string PathText(CFTypeRef path) {
    return HasType(path, CFStringGetTypeID()) ? ZDStringToStdString(path) : std::string();
}

std::string UrlPathText(CFURLRef url) {
    if (!HasType(url, CFURLGetTypeID()))
        return std::string();
    // Windows path style here, unlike the POSIX style the narrow-path helpers pass to CFURL.
    CFRef<CFStringRef> path(CFURLCopyFileSystemPath(url, kCFURLWindowsPathStyle));
    return PathText(path);
}

CFStringRef CreatePathString(const std::string& text) {
    return CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(), kCFStringEncodingUTF8);
}

}  // namespace

CFDataRef ZDDataCreateFromFile(const char* path) {
    if (!path)
        return nullptr;
    std::string utf8 = Utf8FormOfPath(path);
    // The core reader gets the UTF-8 form first; only when it gives nothing is the URL round trip
    // tried.
    CFDataRef data = ReadFileData(utf8.c_str());
    if (data)
        return data;

    std::string fallback = PathThroughUrl(path);
    // When the path cannot be rebuilt the result is nullptr with no message; the message below is
    // printed only when a rebuilt path fails to open.
    if (fallback.empty())
        return nullptr;
    FILE* stream = fopen(fallback.c_str(), "rb");
    if (!stream) {
        fprintf(stderr, "Cannot open `%s' for reading.\n", path);
        return nullptr;
    }
    data = ReadStreamData(stream, nullptr);
    fclose(stream);
    return data;
}

CFDataRef ZDPropertyListCreateFileText(CFDataRef bytes) {
    if (!bytes)
        return nullptr;
    const UInt8* p = CFDataGetBytePtr(bytes);
    CFIndex length = CFDataGetLength(bytes);
    // UTF-16 begins with its mark or, as XML starts with an ASCII character,
    // with a zero byte in its first character.
    bool utf16 =
        length >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF) || p[0] == 0 || p[1] == 0);
    CFIndex end = 0;
    // The scan stops at the first 0x1A: 40 bytes with 0x1A at offset 38 give 38 bytes, and without
    // one the copy is whole. Inputs shorter than two bytes never count as UTF-16 and go through
    // this scan.
    while (!utf16 && end < length && p[end] != 0x1A)
        end++;
    // Little-endian "<" without a mark is 3C 00, caught by the zero second byte, so such text is
    // copied whole.
    return CFDataCreate(kCFAllocatorDefault, p, utf16 ? length : end);
}

CFPropertyListRef ZDPropertyListCreateFromFileBytes(CFDataRef bytes, std::string* errorText) {
    if (errorText)
        errorText->clear();
    CFRef<CFDataRef> text(ZDPropertyListCreateFileText(bytes));
    if (!text)
        return nullptr;
    CFStringRef errorOut = nullptr;
    CFPropertyListRef list = CFPropertyListCreateFromXMLData(kCFAllocatorDefault, text, kCFPropertyListImmutable,
                                                             errorText ? &errorOut : nullptr);
    CFRef<CFStringRef> error(errorOut);
    if (error)
        *errorText = ZDStringToStdString(error);
    return list;
}

CFPropertyListRef ZDPropertyListCreateFromFile(const char* path, std::string* errorText) {
    CFRef<CFDataRef> bytes(ZDDataCreateFromFile(path));
    return ZDPropertyListCreateFromFileBytes(bytes, errorText);
}

CFPropertyListRef ZDPropertyListCreateCheckedCopy(CFPropertyListRef propertyList, CFDataRef* xml) {
    *xml = nullptr;
    if (!propertyList)
        return nullptr;
    CFRef<CFDataRef> data(CFPropertyListCreateXMLData(kCFAllocatorDefault, propertyList));
    // On either failure the local CFRef releases the XML, so *xml stays nullptr as set on entry.
    if (!data)
        return nullptr;
    CFStringRef errorText = nullptr;
    CFPropertyListRef copy = CFPropertyListCreateFromXMLData(kCFAllocatorDefault, data,
                                                             kCFPropertyListMutableContainersAndLeaves, &errorText);
    CFRef<CFStringRef> error(errorText);
    if (!copy) {
        if (error)
            CFShow(error);
        return nullptr;
    }
    *xml = data.release();
    return copy;
}

int ZDPropertyListWriteToFile(CFPropertyListRef propertyList, const char* path) {
    if (!path || !propertyList)
        return -1;
    CFDataRef xmlOut = nullptr;
    // The reparsed copy, not the caller's list, is what goes to the stream; the XML is kept only
    // for the fallback writer.
    CFRef<CFPropertyListRef> copy(ZDPropertyListCreateCheckedCopy(propertyList, &xmlOut));
    CFRef<CFDataRef> xml(xmlOut);
    if (!copy)
        return -1;
    std::string utf8 = Utf8FormOfPath(path);
    CFRef<CFURLRef> url(FileUrlOfPath(utf8));
    CFRef<CFWriteStreamRef> stream(url ? CFWriteStreamCreateWithFile(kCFAllocatorDefault, url) : nullptr);
    // A stream that cannot be created fails with -1 at once; only a stream that will not open
    // falls back to the file writer.
    if (!stream)
        return -1;
    if (!CFWriteStreamOpen(stream))
        return WriteXmlWithFileWriter(xml, utf8);
    // CFPropertyListWriteToStream returns the number of bytes written, so 0 counts as failure; the
    // stream is closed before its CFRef releases it.
    CFIndex written = CFPropertyListWriteToStream(copy, stream, kCFPropertyListXMLFormat_v1_0, nullptr);
    CFWriteStreamClose(stream);
    return written > 0 ? 0 : -1;
}

CFPropertyListRef ZDPropertyListCreateFromXMLData(CFDataRef xml, CFOptionFlags mutability, CFPropertyListFormat* format,
                                                  CFStringRef* errorString) {
    if (!HasType(xml, CFDataGetTypeID()))
        return nullptr;
    return CFPropertyListCreateFromXMLData(kCFAllocatorDefault, xml, mutability, errorString);
}

CFDataRef ZDPropertyListCreateXMLData(CFPropertyListRef propertyList, CFPropertyListFormat format) {
    if (format == kCFPropertyListOpenStepFormat || !propertyList)
        return nullptr;
    CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(kCFAllocatorDefault, propertyList));
    // An XML result of zero length is treated as none; the CFRef releases it on return.
    if (xml && CFDataGetLength(xml) == 0)
        return nullptr;
    return xml.release();
}

int ZDPropertyListIsValid(CFPropertyListRef propertyList, CFPropertyListFormat format) {
    if (!propertyList)
        return 0;
    return CFPropertyListIsValid(propertyList, format) ? 1 : 0;
}

CFDataRef ZDDataCreateWithContentsOfFile(CFTypeRef path) {
    // A non-string or empty path gives an empty text, which each CF-string wrapper treats as
    // failure.
    std::string text = PathText(path);
    if (text.empty())
        return nullptr;
    return ZDDataCreateFromFile(text.c_str());
}

int ZDDataWriteToFile(CFTypeRef data, CFTypeRef path) {
    if (!HasType(data, CFDataGetTypeID()))
        return 0;
    std::string text = PathText(path);
    if (text.empty())
        return 0;
    return WriteDataToFile(data, text.c_str()) ? 1 : 0;
}

CFPropertyListRef ZDDictionaryCreateWithContentsOfFile(CFTypeRef path) {
    std::string text = PathText(path);
    if (text.empty())
        return nullptr;
    return ZDPropertyListCreateFromFile(text.c_str());
}

int ZDDictionaryWriteToFile(CFTypeRef dictionary, CFTypeRef path) {
    if (!HasType(dictionary, CFDictionaryGetTypeID()))
        return -1;
    std::string text = PathText(path);
    if (text.empty())
        return -1;
    return ZDPropertyListWriteToFile(dictionary, text.c_str());
}

CFStringRef ZDStringCreateWithContentsOfFile(CFTypeRef path, unsigned int encoding) {
    CFRef<CFDataRef> data(ZDDataCreateWithContentsOfFile(path));
    if (!data)
        return nullptr;
    CFRef<CFStringRef> text(CFStringCreateFromExternalRepresentation(
        kCFAllocatorDefault, data, CFStringConvertNSStringEncodingToEncoding(encoding)));
    // The file's bytes are read as they are; its CR LF line ends come back as
    // LF, the line end that the text-mode writer turns into CR LF.
    if (!text || CFStringFind(text, CFSTR("\r\n"), 0).location == kCFNotFound)
        return text.release();
    // Example: "a\r\nb" becomes "a\nb". When the mutable copy cannot be made the result is nullptr
    // and the CFRef releases the decoded text.
    CFMutableStringRef lines = CFStringCreateMutableCopy(kCFAllocatorDefault, 0, text);
    if (lines)
        CFStringFindAndReplace(lines, CFSTR("\r\n"), CFSTR("\n"), CFRangeMake(0, CFStringGetLength(lines)), 0);
    return lines;
}

CFStringRef ZDStringCreateWithContentsOfURL(CFURLRef url, unsigned int encoding) {
    std::string text = UrlPathText(url);
    if (text.empty())
        return nullptr;
    // The URL's Windows-style path is rebuilt as a CF string so the CF-string reader can take it.
    CFRef<CFStringRef> path(CreatePathString(text));
    if (!path)
        return nullptr;
    return ZDStringCreateWithContentsOfFile(path, encoding);
}

int ZDStringWriteToFile(CFTypeRef string, CFTypeRef path, int atomically, unsigned int encoding) {
    if (!path)
        return 0;
    CFRef<CFDataRef> data(ZDStringCreateDataWithEncoding(string, encoding));
    // When no data comes back, ZDDataWriteToFile's type check turns that into 0.
    return ZDDataWriteToFile(data, path);
}

int ZDStringWriteToURL(CFTypeRef string, CFURLRef url, int atomically, unsigned int encoding) {
    std::string text = UrlPathText(url);
    if (text.empty())
        return 0;
    // As for reading, the URL becomes a CF-string path before the string writer is called.
    CFRef<CFStringRef> path(CreatePathString(text));
    if (!path)
        return 0;
    return ZDStringWriteToFile(string, path, atomically, encoding);
}

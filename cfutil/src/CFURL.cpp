// File URLs. The URL keeps its path in URL form ('/' separated, not percent-encoded):
// a POSIX path as it stands, a Windows path with its separators turned into '/' and a
// leading '/' before a drive letter ("C:\x" becomes "/C:/x").
#include "CFStringInternal.h"

#include <stdlib.h>
#include <string.h>

// Holds the path in the URL form the file header describes, with no trailing '/' except at a root.
// Whether the URL names a directory is kept in isDirectory and not in the path.
struct __CFURL {
    CFRuntimeBase base;
    CFStringRef path;
    bool isDirectory;
};

static bool IsURL(CFTypeRef cf) { return CFRuntimeIsType(cf, kCFRuntimeIDURL); }

// Releases the one path reference the URL took over when it was created.
static void URLFinalize(CFTypeRef cf) { CFRelease(static_cast<CFURLRef>(cf)->path); }

// Both the directory flag and the path must match, so "/a" as a file and "/a" as a directory are
// not equal.
static Boolean URLEqual(CFTypeRef cf1, CFTypeRef cf2) {
    auto *a = static_cast<CFURLRef>(cf1);
    auto *b = static_cast<CFURLRef>(cf2);
    return a->isDirectory == b->isDirectory && CFEqual(a->path, b->path);
}

// Hashes only the path, which stays consistent with URLEqual because equal URLs always have equal
// paths.
static CFHashCode URLHash(CFTypeRef cf) { return CFHash(static_cast<CFURLRef>(cf)->path); }

// A Windows path with a drive letter counts as absolute here because creation gives it a leading
// '/'. A relative "x\y" becomes "x/y" and does not.
static bool IsAbsolutePath(CFStringRef path) { return CFStringLen(path) > 0 && CFStringUnits(path)[0] == '/'; }

// "file://" and the path with the characters that URLs do not hold percent-encoded.
static CFStringRef URLCopyDescription(CFTypeRef cf) {
    auto *url = static_cast<CFURLRef>(cf);
    CFIndex length = CFStringLen(url->path);
    CFIndex used = 0;
    // This first pass passes no buffer, so it only measures the UTF-8 byte count into used. The
    // second pass fills the buffer, with '?' for any unit that cannot be encoded.
    CFStringEncodeUnits(CFStringUnits(url->path), length, kCFStringEncodingUTF8, '?', false, nullptr, 0, &used);
    // Allocates at least one byte, so an empty path never asks malloc for zero bytes.
    UInt8 *utf8 = static_cast<UInt8 *>(malloc(used > 0 ? used : 1));
    if (!utf8) return nullptr;
    CFStringEncodeUnits(CFStringUnits(url->path), length, kCFStringEncodingUTF8, '?', false, utf8, used, &used);
    CFUnitBuffer buf;
    // Only absolute paths get the scheme. A relative path is written bare.
    if (IsAbsolutePath(url->path)) buf.AppendAscii("file://", 7);
    static const char hex[] = "0123456789ABCDEF";
    for (CFIndex i = 0; i < used; i++) {
        UInt8 b = utf8[i];
        // The test on b is needed because strchr also matches the string's terminator, so a zero
        // byte would otherwise pass as plain.
        bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                     (b && strchr("-._~/:!$&'()*+,;=@", b));
        if (plain) {
            buf.Append(b);
        } else {
            buf.Append('%');
            buf.Append(hex[b >> 4]);
            buf.Append(hex[b & 15]);
        }
    }
    free(utf8);
    if (url->isDirectory && (buf.length == 0 || buf.units[buf.length - 1] != '/')) buf.Append('/');
    // Append failures are only recorded in buf.failed, so one check after all appends covers every
    // one of them.
    if (buf.failed) return nullptr;
    return CFStringCreateFromUnits(buf.units, buf.length, false);
}

const CFRuntimeClass kCFURLClass = {"CFURL", URLFinalize, URLEqual, URLHash, URLCopyDescription};

CFTypeID CFURLGetTypeID(void) { return kCFRuntimeIDURL; }

static inline bool IsDriveLetter(UniChar c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef allocator, CFStringRef filePath, CFURLPathStyle pathStyle,
                                       Boolean isDirectory) {
    // Rejects non-strings and empty paths before any buffer work.
    if (!CFStringIsString(filePath) || filePath->length == 0) return nullptr;
    if (pathStyle != kCFURLPOSIXPathStyle && pathStyle != kCFURLWindowsPathStyle) return nullptr;
    const UniChar *s = CFStringUnits(filePath);
    CFIndex n = filePath->length;
    CFUnitBuffer buf;
    if (pathStyle == kCFURLWindowsPathStyle) {
        // A drive path gets a leading '/' and has its backslashes turned into '/', so "C:\x"
        // becomes "/C:/x".
        if (n >= 2 && IsDriveLetter(s[0]) && s[1] == ':') buf.Append('/');
        for (CFIndex i = 0; i < n; i++) buf.Append(s[i] == '\\' ? '/' : s[i]);
    } else {
        buf.Append(s, n);
    }
    // A trailing separator is dropped, but not from a root ("/" or "/C:/").
    while (buf.length > 1 && buf.units[buf.length - 1] == '/' &&
           !(buf.length == 4 && buf.units[0] == '/' && buf.units[2] == ':')) {
        // For example, "/a/b//" becomes "/a/b". "/" stops at length 1, and "/C:/" stops at length
        // 4.
        buf.length--;
    }
    if (buf.failed) return nullptr;
    CFStringRef path = CFStringCreateFromUnits(buf.units, buf.length, false);
    if (!path) return nullptr;
    // The new URL takes over the path reference. If creating the instance fails, that reference is
    // released here.
    auto *url = static_cast<__CFURL *>(CFRuntimeCreateInstance(kCFRuntimeIDURL, sizeof(__CFURL)));
    if (!url) {
        CFRelease(path);
        return nullptr;
    }
    url->path = path;
    url->isDirectory = isDirectory;
    return url;
}

// Returns null for anything that is not a URL and for an unknown path style.
CFStringRef CFURLCopyFileSystemPath(CFURLRef anURL, CFURLPathStyle pathStyle) {
    if (!IsURL(anURL)) return nullptr;
    CFStringRef path = anURL->path;
    if (pathStyle == kCFURLPOSIXPathStyle) return CFStringCreateCopy(nullptr, path);
    if (pathStyle != kCFURLWindowsPathStyle) return nullptr;
    const UniChar *s = CFStringUnits(path);
    CFIndex n = CFStringLen(path);
    CFIndex start = (n >= 3 && s[0] == '/' && IsDriveLetter(s[1]) && s[2] == ':') ? 1 : 0;
    CFUnitBuffer buf;
    for (CFIndex i = start; i < n; i++) buf.Append(s[i] == '/' ? '\\' : s[i]);
    if (buf.failed) return nullptr;
    return CFStringCreateFromUnits(buf.units, buf.length, false);
}

// The path as the Windows file functions take it, zero-terminated (for the file streams).
UniChar *CFURLCopyWindowsPathUnits(CFURLRef url) {
    CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLWindowsPathStyle);
    if (!path) return nullptr;
    CFIndex n = CFStringLen(path);
    // Allocates one extra unit for the terminator. The caller owns the result and frees it with
    // free. Null comes back if the URL is not one or if allocation fails.
    auto *units = static_cast<UniChar *>(malloc((static_cast<size_t>(n) + 1) * sizeof(UniChar)));
    if (units) {
        CFStringGetCharacters(path, CFRangeMake(0, n), units);
        units[n] = 0;
    }
    CFRelease(path);
    return units;
}

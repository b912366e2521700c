// File URLs made from file-system paths and back.
#ifndef QZCF_CFURL_H
#define QZCF_CFURL_H

#include <CoreFoundation/CFBase.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef CFIndex CFURLPathStyle;
enum {
    kCFURLPOSIXPathStyle = 0,  // '/' separates; a backslash is an ordinary character
    kCFURLWindowsPathStyle = 2 // '\' (and '/') separate; "C:\x" is absolute
};

typedef const struct __CFURL *CFURLRef;

CF_EXPORT CFTypeID CFURLGetTypeID(void);
// NULL for a NULL or empty path or an unknown style.
CF_EXPORT CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef allocator, CFStringRef filePath,
                                                 CFURLPathStyle pathStyle, Boolean isDirectory);
// The path in the given style; a path made and copied in the same style comes back unchanged
// (but for a trailing separator of a directory).
CF_EXPORT CFStringRef CFURLCopyFileSystemPath(CFURLRef anURL, CFURLPathStyle pathStyle);

#ifdef __cplusplus
}
#endif

#endif

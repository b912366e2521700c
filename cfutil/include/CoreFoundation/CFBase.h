// Base types, the object model's public functions and the allocators.
#ifndef QZCF_CFBASE_H
#define QZCF_CFBASE_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#if defined(QZCF_BUILDING_DLL)
#define CF_EXPORT __declspec(dllexport)
#else
#define CF_EXPORT __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned char Boolean;
typedef uint8_t UInt8;
typedef int8_t SInt8;
typedef uint16_t UInt16;
typedef int16_t SInt16;
typedef uint32_t UInt32;
typedef int32_t SInt32;
typedef uint64_t UInt64;
typedef int64_t SInt64;
typedef float Float32;
typedef double Float64;
typedef UInt16 UniChar;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

typedef SInt32 CFIndex;
typedef UInt32 CFTypeID;
typedef UInt32 CFHashCode;
typedef UInt32 CFOptionFlags;

typedef struct {
    CFIndex location;
    CFIndex length;
} CFRange;

static inline CFRange CFRangeMake(CFIndex location, CFIndex length) {
    CFRange range;
    range.location = location;
    range.length = length;
    return range;
}

enum { kCFNotFound = -1 };

typedef CFIndex CFComparisonResult;
enum { kCFCompareLessThan = -1, kCFCompareEqualTo = 0, kCFCompareGreaterThan = 1 };

typedef CFComparisonResult (*CFComparatorFunction)(const void *val1, const void *val2, void *context);

typedef const void *CFTypeRef;
typedef const struct __CFString *CFStringRef;
typedef struct __CFString *CFMutableStringRef;
typedef const struct __CFAllocator *CFAllocatorRef;

// Objects: every Create or Copy result is owned and released once with CFRelease.
// CFRetain and CFRelease are atomic; NULL is ignored by CFRelease.
CF_EXPORT CFTypeRef CFRetain(CFTypeRef cf);
CF_EXPORT void CFRelease(CFTypeRef cf);
CF_EXPORT CFIndex CFGetRetainCount(CFTypeRef cf);
CF_EXPORT CFTypeID CFGetTypeID(CFTypeRef cf);
CF_EXPORT Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2);
CF_EXPORT CFHashCode CFHash(CFTypeRef cf);
CF_EXPORT CFStringRef CFCopyDescription(CFTypeRef cf);
// Writes the object's description and a line feed to standard error.
CF_EXPORT void CFShow(CFTypeRef obj);

// Allocators: the default one (NULL) is malloc and free; kCFAllocatorNull allocates nothing
// and frees nothing (for data and strings over memory the caller keeps).
CF_EXPORT extern const CFAllocatorRef kCFAllocatorDefault;
CF_EXPORT extern const CFAllocatorRef kCFAllocatorNull;

CF_EXPORT CFAllocatorRef CFAllocatorGetDefault(void);
CF_EXPORT void *CFAllocatorAllocate(CFAllocatorRef allocator, CFIndex size, CFOptionFlags hint);
CF_EXPORT void *CFAllocatorReallocate(CFAllocatorRef allocator, void *ptr, CFIndex newsize, CFOptionFlags hint);
CF_EXPORT void CFAllocatorDeallocate(CFAllocatorRef allocator, void *ptr);

// The one immortal string object for a text (UTF-8, or the system code page when not UTF-8).
CF_EXPORT CFStringRef __CFStringMakeConstantString(const char *cStr);
#define CFSTR(cStr) __CFStringMakeConstantString("" cStr "")

#ifdef __cplusplus
}
#endif

#endif

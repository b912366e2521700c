// The string object and the helpers that the string files share.
#pragma once

#include "CFRuntime.h"

enum : uint32_t {
    kCFStringFlagMutable = 1,
    kCFStringFlagConstant = 2,
};

struct __CFString {
    CFRuntimeBase base;
    UniChar *chars; // length units (capacity for mutable strings); may be NULL when empty
    CFIndex length;
    CFIndex capacity;           // units allocated, for strings that own their storage
    CFAllocatorRef deallocator; // frees chars of a no-copy string at the end (kCFAllocatorNull: never)
    bool ownsChars;             // chars came from malloc here
    const char *cString;        // constant strings of ASCII text: the text itself
};

inline bool CFStringIsString(CFTypeRef cf) { return CFRuntimeIsType(cf, kCFRuntimeIDString); }
inline bool CFStringIsMutableString(CFStringRef s) {
    return CFStringIsString(s) && (s->base.flags & kCFStringFlagMutable);
}
inline const UniChar *CFStringUnits(CFStringRef s) {
    static const UniChar empty = 0;
    return s && s->chars ? s->chars : &empty;
}
inline CFIndex CFStringLen(CFStringRef s) { return CFStringIsString(s) ? s->length : 0; }

// A growable buffer of UTF-16 units that records an allocation failure instead of raising.
struct CFUnitBuffer {
    UniChar *units = nullptr;
    CFIndex length = 0;
    CFIndex capacity = 0;
    bool failed = false;

    CFUnitBuffer() = default;
    CFUnitBuffer(const CFUnitBuffer &) = delete;
    CFUnitBuffer &operator=(const CFUnitBuffer &) = delete;
    ~CFUnitBuffer();
    bool Reserve(CFIndex extra);
    void Append(const UniChar *data, CFIndex count);
    void Append(UniChar unit) { Append(&unit, 1); }
    void AppendAscii(const char *text, CFIndex count);
    // Hands the units over (the caller frees them with free).
    UniChar *Detach();
};

// New strings over units (copied); mutable strings get room to grow. NULL when memory runs out.
CFStringRef CFStringCreateFromUnits(const UniChar *units, CFIndex count, bool isMutable);
// Takes over a malloc'd block of units.
CFStringRef CFStringCreateTakingUnits(UniChar *units, CFIndex count);
// Replaces the range of a mutable string by count units; false when memory runs out.
bool CFStringReplaceUnits(CFMutableStringRef s, CFRange range, const UniChar *units, CFIndex count);
// True when the range lies within a string of that length.
inline bool CFRangeIsWithin(CFRange range, CFIndex length) {
    return range.location >= 0 && range.length >= 0 && range.location <= length &&
           range.length <= length - range.location;
}

// Decodes bytes in an encoding into buf; false when they are not valid in it or the
// encoding is unknown. External representations may start with a byte-order mark.
bool CFStringDecodeBytes(const UInt8 *bytes, CFIndex count, CFStringEncoding encoding, bool isExternal,
                         CFUnitBuffer *buf);
// Encodes units; see CFStringGetBytes. Returns the number of units converted.
CFIndex CFStringEncodeUnits(const UniChar *units, CFIndex count, CFStringEncoding encoding, UInt8 lossByte,
                            bool isExternal, UInt8 *buffer, CFIndex maxBufLen, CFIndex *usedBufLen);
bool CFStringEncodingIsKnown(CFStringEncoding encoding);

// Simple one-to-one case mappings of a UTF-16 unit (the invariant locale's).
UniChar CFUnitToLower(UniChar c);
UniChar CFUnitToUpper(UniChar c);

// Appends the formatted text to buf.
void CFStringFormatInto(CFUnitBuffer *buf, CFStringRef format, va_list arguments);

// Descriptions of collections. The description of a held value (as describe gives it, its
// address when there is none) is appended with its lines after the first indented by indent
// levels of four spaces. Arrays and dictionaries that CFCopyDescription describes are written
// straight into buf at their indent, so the work is linear in the length of the whole text.
void CFRuntimeAppendDescription(CFUnitBuffer *buf, CFStringRef (*describe)(const void *value), const void *value,
                                int indent);
void CFRuntimeAppendIndent(CFUnitBuffer *buf, int levels);
void CFDictionaryAppendDescription(CFUnitBuffer *buf, CFDictionaryRef d, int indent);

// Hash of a run of units (the same for equal texts whatever their string's kind).
CFHashCode CFStringHashUnits(const UniChar *units, CFIndex count);

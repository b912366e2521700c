// Strings: UTF-16 text; every length, index and range counts UTF-16 units.
#ifndef QZCF_CFSTRING_H
#define QZCF_CFSTRING_H

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFCharacterSet.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDictionary.h>

#ifdef __cplusplus
extern "C" {
#endif

// A 32-bit code naming a text encoding, passed to the creation, reading and conversion functions
// below. kCFStringEncodingUnicode and kCFStringEncodingUTF16 share the value 0x0100, so code
// cannot tell those two apart by value.
typedef UInt32 CFStringEncoding;
enum {
    kCFStringEncodingMacRoman = 0,
    kCFStringEncodingWindowsLatin1 = 0x0500,
    kCFStringEncodingISOLatin1 = 0x0201,
    // The C-string and byte creators refuse bytes of 0x80 and above in this encoding.
    kCFStringEncodingASCII = 0x0600,
    kCFStringEncodingUnicode = 0x0100,
    // The values of this enum are used as they stand; other code should compare against the names,
    // not the numbers.
    kCFStringEncodingUTF8 = 0x08000100,
    kCFStringEncodingUTF16 = 0x0100,
    kCFStringEncodingUTF16BE = 0x10000100,
    kCFStringEncodingUTF16LE = 0x14000100
};
// Every bit is set, so this differs from each enumerator above. The U suffix keeps the literal
// unsigned, matching the UInt32 CFStringEncoding.
#define kCFStringEncodingInvalidId (0xffffffffU)

// An opaque pointer type only. No function in this header creates a locale, yet CFStringUppercase,
// CFStringLowercase and CFStringCapitalize take one.
typedef const struct __CFLocale *CFLocaleRef;

// The values are distinct powers of two (1, 4, 8, 16, 32, 64), so options combine with bitwise OR.
// For example, case-insensitive and anchored together give 9. The value 2 is not defined here.
typedef CFOptionFlags CFStringCompareFlags;
enum {
    kCFCompareCaseInsensitive = 1,
    kCFCompareBackwards = 4,
    kCFCompareAnchored = 8,
    kCFCompareNonliteral = 16,
    kCFCompareLocalized = 32,
    kCFCompareNumerically = 64
};

// The four Unicode normalization forms, numbered 0 to 3, for CFStringNormalize. D and C decompose
// or compose canonically; KD and KC apply compatibility mappings as well.
typedef CFIndex CFStringNormalizationForm;
enum {
    kCFStringNormalizationFormD = 0,
    kCFStringNormalizationFormKD = 1,
    kCFStringNormalizationFormC = 2,
    kCFStringNormalizationFormKC = 3
};

// Compare this with CFGetTypeID on an object to test whether it is a string.
CF_EXPORT CFTypeID CFStringGetTypeID(void);

// Creation. The C-string and byte creators give NULL when the bytes are not valid in the
// encoding (ASCII refuses bytes of 0x80 and above).
CF_EXPORT CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char *cStr, CFStringEncoding encoding);
// numChars counts UTF-16 units, so chars must hold at least that many UniChar values.
CF_EXPORT CFStringRef CFStringCreateWithCharacters(CFAllocatorRef alloc, const UniChar *chars, CFIndex numChars);
// contentsDeallocator is a CFAllocatorRef like those in CFBase.h, where kCFAllocatorNull frees
// nothing.
CF_EXPORT CFStringRef CFStringCreateWithCharactersNoCopy(CFAllocatorRef alloc, const UniChar *chars, CFIndex numChars,
                                                         CFAllocatorRef contentsDeallocator);
// numBytes counts bytes of input, not UTF-16 units of the result.
CF_EXPORT CFStringRef CFStringCreateWithBytes(CFAllocatorRef alloc, const UInt8 *bytes, CFIndex numBytes,
                                              CFStringEncoding encoding, Boolean isExternalRepresentation);
CF_EXPORT CFStringRef CFStringCreateWithBytesNoCopy(CFAllocatorRef alloc, const UInt8 *bytes, CFIndex numBytes,
                                                    CFStringEncoding encoding, Boolean isExternalRepresentation,
                                                    CFAllocatorRef contentsDeallocator);
// range is measured in UTF-16 units of str.
CF_EXPORT CFStringRef CFStringCreateWithSubstring(CFAllocatorRef alloc, CFStringRef str, CFRange range);
CF_EXPORT CFStringRef CFStringCreateCopy(CFAllocatorRef alloc, CFStringRef theString);
// The resulting mutable string is owned by the caller and released once.
CF_EXPORT CFMutableStringRef CFStringCreateMutable(CFAllocatorRef alloc, CFIndex maxLength);
CF_EXPORT CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef alloc, CFIndex maxLength, CFStringRef theString);
// The result is a CFData the caller owns and releases once, like every Create result.
CF_EXPORT CFDataRef CFStringCreateExternalRepresentation(CFAllocatorRef alloc, CFStringRef theString,
                                                         CFStringEncoding encoding, UInt8 lossByte);
CF_EXPORT CFStringRef CFStringCreateFromExternalRepresentation(CFAllocatorRef alloc, CFDataRef data,
                                                               CFStringEncoding encoding);
// The result is a CFArray the caller owns and releases once.
CF_EXPORT CFArrayRef CFStringCreateArrayBySeparatingStrings(CFAllocatorRef alloc, CFStringRef theString,
                                                            CFStringRef separatorString);
// theArray supplies the strings to combine and separatorString goes between them. The result is
// owned by the caller.
CF_EXPORT CFStringRef CFStringCreateByCombiningStrings(CFAllocatorRef alloc, CFArrayRef theArray,
                                                       CFStringRef separatorString);

// Formatting: printf conversions (d i u o x X c s f F e E g G a A p %, with the flags, width,
// precision and the length modifiers hh h l ll q L z t j), plus %@ for an object's
// description, %C for a UTF-16 unit and %S for a zero-terminated UTF-16 text.
// %s takes UTF-8 text (bytes that are not UTF-8 are read in the system code page).
// formatOptions is accepted and not used.
CF_EXPORT CFStringRef CFStringCreateWithFormat(CFAllocatorRef alloc, CFDictionaryRef formatOptions, CFStringRef format,
                                               ...);
// arguments must already be started with va_start, and the caller ends them with va_end. Under
// standard C, that va_list must not be read again after this call.
CF_EXPORT CFStringRef CFStringCreateWithFormatAndArguments(CFAllocatorRef alloc, CFDictionaryRef formatOptions,
                                                           CFStringRef format, va_list arguments);

// Reading.
CF_EXPORT CFIndex CFStringGetLength(CFStringRef theString);
// idx counts UTF-16 units. A character outside the Basic Multilingual Plane occupies two indices,
// a surrogate pair.
CF_EXPORT UniChar CFStringGetCharacterAtIndex(CFStringRef theString, CFIndex idx);
// buffer must have room for range.length UniChar values.
CF_EXPORT void CFStringGetCharacters(CFStringRef theString, CFRange range, UniChar *buffer);
// This is not a Create or Copy result, so under the CFBase.h ownership rule the caller does not
// release it.
CF_EXPORT const UniChar *CFStringGetCharactersPtr(CFStringRef theString);
// This is not a Create or Copy result, so the caller does not release it.
CF_EXPORT const char *CFStringGetCStringPtr(CFStringRef theString, CFStringEncoding encoding);
// The result is a zero-terminated C string, so bufferSize must leave room for the terminating zero
// byte.
CF_EXPORT Boolean CFStringGetCString(CFStringRef theString, char *buffer, CFIndex bufferSize,
                                     CFStringEncoding encoding);
// range counts UTF-16 units of the source, while maxBufLen and *usedBufLen count bytes of buffer.
CF_EXPORT CFIndex CFStringGetBytes(CFStringRef theString, CFRange range, CFStringEncoding encoding, UInt8 lossByte,
                                   Boolean isExternalRepresentation, UInt8 *buffer, CFIndex maxBufLen,
                                   CFIndex *usedBufLen);
// length is in UTF-16 units; the result is a byte count for sizing an output buffer.
CF_EXPORT CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);
// The buffer can be sized with CFStringGetMaximumSizeOfFileSystemRepresentation before this call.
CF_EXPORT Boolean CFStringGetFileSystemRepresentation(CFStringRef string, char *buffer, CFIndex maxBufLen);
// Gives a byte size to allocate before calling CFStringGetFileSystemRepresentation.
CF_EXPORT CFIndex CFStringGetMaximumSizeOfFileSystemRepresentation(CFStringRef string);
// Parses the string as a 32-bit signed integer.
CF_EXPORT SInt32 CFStringGetIntValue(CFStringRef str);
// Parses the string as a double.
CF_EXPORT double CFStringGetDoubleValue(CFStringRef str);
// The changing functions below do nothing on an immutable string. This lets a caller check first
// instead of having a change silently dropped.
CF_EXPORT Boolean __CFStringIsMutable(CFStringRef str);

// Comparing and searching. Results of the comparisons are exactly -1, 0 or 1.
CF_EXPORT CFComparisonResult CFStringCompare(CFStringRef theString1, CFStringRef theString2,
                                             CFStringCompareFlags compareOptions);
// rangeToCompare counts UTF-16 units.
CF_EXPORT CFComparisonResult CFStringCompareWithOptions(CFStringRef theString1, CFStringRef theString2,
                                                        CFRange rangeToCompare, CFStringCompareFlags compareOptions);
// Both strings are passed as object references.
CF_EXPORT Boolean CFStringHasPrefix(CFStringRef theString, CFStringRef prefix);
CF_EXPORT Boolean CFStringHasSuffix(CFStringRef theString, CFStringRef suffix);
// The returned range counts UTF-16 units.
CF_EXPORT CFRange CFStringFind(CFStringRef theString, CFStringRef stringToFind, CFStringCompareFlags compareOptions);
// The found range is written through result, in UTF-16 units.
CF_EXPORT Boolean CFStringFindWithOptions(CFStringRef theString, CFStringRef stringToFind, CFRange rangeToSearch,
                                          CFStringCompareFlags searchOptions, CFRange *result);
// theSet can come from CFCharacterSetGetPredefined(kCFCharacterSetWhitespace). That set matches
// tab and the space separators but not line breaks.
CF_EXPORT Boolean CFStringFindCharacterFromSet(CFStringRef theString, CFCharacterSetRef theSet, CFRange rangeToSearch,
                                               CFStringCompareFlags searchOptions, CFRange *result);
// theIndex counts UTF-16 units; the result is a range in the same units.
CF_EXPORT CFRange CFStringGetRangeOfComposedCharactersAtIndex(CFStringRef theString, CFIndex theIndex);
// The three indices are written through the out pointers, in UTF-16 units.
CF_EXPORT void CFStringGetLineBounds(CFStringRef theString, CFRange range, CFIndex *lineBeginIndex,
                                     CFIndex *lineEndIndex, CFIndex *contentsEndIndex);
// The same out-pointer shape as CFStringGetLineBounds, for paragraphs.
CF_EXPORT void CFStringGetParagraphBounds(CFStringRef string, CFRange range, CFIndex *parBeginIndex,
                                          CFIndex *parEndIndex, CFIndex *contentsEndIndex);

// Changing a mutable string (calls on an immutable string change nothing).
CF_EXPORT void CFStringAppend(CFMutableStringRef theString, CFStringRef appendedString);
// numChars counts UTF-16 units read from chars.
CF_EXPORT void CFStringAppendCharacters(CFMutableStringRef theString, const UniChar *chars, CFIndex numChars);
// cStr is read as bytes in the given encoding.
CF_EXPORT void CFStringAppendCString(CFMutableStringRef theString, const char *cStr, CFStringEncoding encoding);
// Takes the same format conversions as CFStringCreateWithFormat, appending the result instead of
// creating a new string.
CF_EXPORT void CFStringAppendFormat(CFMutableStringRef theString, CFDictionaryRef formatOptions, CFStringRef format,
                                    ...);
// The same va_list rules apply as for CFStringCreateWithFormatAndArguments.
CF_EXPORT void CFStringAppendFormatAndArguments(CFMutableStringRef theString, CFDictionaryRef formatOptions,
                                                CFStringRef format, va_list arguments);
// idx counts UTF-16 units into str.
CF_EXPORT void CFStringInsert(CFMutableStringRef str, CFIndex idx, CFStringRef insertedStr);
// range counts UTF-16 units.
CF_EXPORT void CFStringDelete(CFMutableStringRef theString, CFRange range);
// range counts UTF-16 units and is replaced by the whole of replacement.
CF_EXPORT void CFStringReplace(CFMutableStringRef theString, CFRange range, CFStringRef replacement);
// Replaces the entire contents with replacement.
CF_EXPORT void CFStringReplaceAll(CFMutableStringRef theString, CFStringRef replacement);
// The result is a count, returned as CFIndex.
CF_EXPORT CFIndex CFStringFindAndReplace(CFMutableStringRef theString, CFStringRef stringToFind,
                                         CFStringRef replacementString, CFRange rangeToSearch,
                                         CFStringCompareFlags compareOptions);
// length and indexIntoPad count UTF-16 units.
CF_EXPORT void CFStringPad(CFMutableStringRef theString, CFStringRef padString, CFIndex length, CFIndex indexIntoPad);
// Changes the mutable string in place.
CF_EXPORT void CFStringUppercase(CFMutableStringRef theString, CFLocaleRef locale);
// Changes the mutable string in place.
CF_EXPORT void CFStringLowercase(CFMutableStringRef theString, CFLocaleRef locale);
// Changes the mutable string in place.
CF_EXPORT void CFStringCapitalize(CFMutableStringRef theString, CFLocaleRef locale);
// theForm is one of the four kCFStringNormalizationForm values, 0 to 3.
CF_EXPORT void CFStringNormalize(CFMutableStringRef theString, CFStringNormalizationForm theForm);

// Encodings. The system encoding is that of the Windows ANSI code page (GetACP).
// Foundation-style numbers: 1 ASCII, 4 UTF-8, 5 ISO Latin 1, 10 UTF-16, 11 to 15 the Windows
// code pages 1251, 1252, 1253, 1254, 1250, 30 Mac Roman; others carry the CF encoding with bit 31 set.
CF_EXPORT CFStringEncoding CFStringGetSystemEncoding(void);
// Takes a string and reports an encoding for it.
CF_EXPORT CFStringEncoding CFStringGetFastestEncoding(CFStringRef theString);
// Takes a string and reports an encoding for it.
CF_EXPORT CFStringEncoding CFStringGetSmallestEncoding(CFStringRef theString);
// Maps a Foundation-style number back to a CF encoding.
CF_EXPORT CFStringEncoding CFStringConvertNSStringEncodingToEncoding(UInt32 encoding);
// For an encoding outside the listed numbers, bit 31 is set on the CF value. For example,
// kCFStringEncodingUTF16LE (0x14000100) becomes 0x94000100.
CF_EXPORT UInt32 CFStringConvertEncodingToNSStringEncoding(CFStringEncoding encoding);

#ifdef __cplusplus
}
#endif

#endif

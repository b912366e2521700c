// Functions over CF strings in the manner of a Foundation string class:
// creating, reading characters, comparing, searching, parsing numbers and
// truth values, converting to narrow and wide text, changing mutable strings.
// Lengths, indexes and ranges count UTF-16 units. Encodings are Foundation-style
// numbers (ZD_UTF8_STRING_ENCODING, ZD_ASCII_STRING_ENCODING, ...).
// A null or non-string argument gives the function's failure value
// (0, nullptr, false, an empty text or {ZD_NOT_FOUND, 0}) without reaching the library.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <stdarg.h>

#include <string>

#include "core/ZDCoreTypes.h"

// Creation (owned results).
// kept: no caller in this program
CFTypeID ZDStringGetTypeID();
CFMutableStringRef ZDStringCreateMutable();
// A new empty mutable string when the object is no CF string.
CFMutableStringRef ZDStringCreateMutableCopy(CFTypeRef object);
CFMutableStringRef ZDStringCreateMutableCopyUnchecked(CFTypeRef string);
// kept: no caller in this program
unsigned int ZDStringGetDefaultCStringEncoding();
// kept: no caller in this program
CFStringRef ZDStringCreateWithUtf8CString(const char* text);
// nullptr when the bytes are not valid in the encoding.
CFStringRef ZDStringCreateWithCString(const char* text, unsigned int encoding);
// kept: no caller in this program
CFStringRef ZDStringCreateWithCharacters(const UniChar* chars, unsigned int count);
// freeWhenDone: the units are freed with the default allocator when the string ends.
// kept: no caller in this program
CFStringRef ZDStringCreateWithCharactersNoCopy(const UniChar* chars, unsigned int count, int freeWhenDone);
// kept: no caller in this program
CFStringRef ZDStringCreateWithFormat(CFStringRef format, ...);
CFStringRef ZDStringCreateWithFormatAndArguments(CFStringRef format, va_list arguments);
// kept: no caller in this program
CFStringRef ZDStringCreateWithData(CFTypeRef data, unsigned int encoding);
CFStringRef ZDStringCreateWithBytes(const void* bytes, unsigned int count, unsigned int encoding);
// kept: no caller in this program
CFStringRef ZDStringCreateWithBytesNoCopy(const void* bytes, unsigned int count, unsigned int encoding,
                                          int freeWhenDone);
// Elements joined with the separator ("," for nullptr).
// kept: no caller in this program
CFStringRef ZDArrayCreateJoinedString(CFTypeRef array, CFTypeRef separator);
// The string's text parsed as an immutable XML property list.
// kept: no caller in this program
CFTypeRef ZDStringCreatePropertyList(CFTypeRef string);

// Characters and substrings.
// kept: no caller in this program
int ZDStringIsString(CFTypeRef object);
unsigned int ZDStringGetLength(CFTypeRef string);
// 0 for an index at or past the end.
UniChar ZDStringGetCharacterAtIndex(CFTypeRef string, unsigned int index);
// kept: no caller in this program
int ZDStringGetCharacters(CFTypeRef string, UniChar* buffer);
int ZDStringGetCharactersInRange(CFTypeRef string, UniChar* buffer, CFRange range);
// kept: no caller in this program
CFStringRef ZDStringCreateSubstringWithRange(CFTypeRef string, CFRange range);
// kept: no caller in this program
CFStringRef ZDStringCreateSubstringFromIndex(CFTypeRef string, unsigned int index);
// The first min(index, length - 1) units.
// kept: no caller in this program
CFStringRef ZDStringCreateSubstringToIndex(CFTypeRef string, unsigned int index);
// kept: no caller in this program
const char* ZDStringGetAsciiCStringPtr(CFTypeRef string);
// kept: no caller in this program
const char* ZDStringGetUtf8CStringPtr(CFTypeRef string);

// Comparison. The compare functions give kCFCompareEqualTo when an argument is no CF string.
// kept: no caller in this program
bool ZDStringIsEqual(CFTypeRef string, CFTypeRef other);
// kept: no caller in this program
int ZDStringHasPrefix(CFTypeRef string, CFTypeRef prefix);
// kept: no caller in this program
int ZDStringHasSuffix(CFTypeRef string, CFTypeRef suffix);
// kept: no caller in this program
CFComparisonResult ZDStringCompare(CFTypeRef string, CFTypeRef other);
CFComparisonResult ZDStringCompareWithOptions(CFTypeRef string, CFTypeRef other, CFOptionFlags options);
// kept: no caller in this program
CFComparisonResult ZDStringCompareWithOptionsInRange(CFTypeRef string, CFTypeRef other, CFOptionFlags options,
                                                     CFRange range);
// kept: no caller in this program
CFComparisonResult ZDStringCaseInsensitiveCompare(CFTypeRef string, CFTypeRef other);

// Searching: {ZD_NOT_FOUND, 0} when nothing is found.
CFRange ZDStringFind(CFTypeRef string, CFTypeRef stringToFind);
CFRange ZDStringFindWithOptions(CFTypeRef string, CFTypeRef stringToFind, CFOptionFlags options);
CFRange ZDStringFindWithOptionsInRange(CFTypeRef string, CFTypeRef stringToFind, CFOptionFlags options, CFRange range);
// kept: no caller in this program
CFRange ZDStringFindCharacterFromSet(CFTypeRef string, CFCharacterSetRef set);
CFRange ZDStringFindCharacterFromSetWithOptions(CFTypeRef string, CFCharacterSetRef set, CFOptionFlags options);
CFRange ZDStringFindCharacterFromSetInRange(CFTypeRef string, CFCharacterSetRef set, CFOptionFlags options,
                                            CFRange range);
// kept: no caller in this program
CFRange ZDStringGetRangeOfComposedCharactersAtIndex(CFTypeRef string, unsigned int index);
// kept: no caller in this program
CFRange ZDStringGetRangeOfComposedCharactersForRange(CFTypeRef string, CFRange range);
int ZDStringGetLineBounds(CFTypeRef string, CFIndex* lineStart, CFIndex* lineEnd, CFIndex* contentsEnd, CFRange range);
// kept: no caller in this program
CFRange ZDStringGetLineRange(CFTypeRef string, CFRange range);
int ZDStringGetParagraphBounds(CFTypeRef string, CFIndex* paragraphStart, CFIndex* paragraphEnd, CFIndex* contentsEnd,
                               CFRange range);
// kept: no caller in this program
CFRange ZDStringGetParagraphRange(CFTypeRef string, CFRange range);

// New strings from old ones (owned results).
CFStringRef ZDStringCreateByAppendingString(CFTypeRef string, CFTypeRef other);
// kept: no caller in this program
CFStringRef ZDStringCreateByAppendingFormat(CFTypeRef string, CFStringRef format, ...);
// kept: no caller in this program
CFStringRef ZDStringCreateUppercase(CFTypeRef string);
// kept: no caller in this program
CFStringRef ZDStringCreateLowercase(CFTypeRef string);
// kept: no caller in this program
CFStringRef ZDStringCreateCapitalized(CFTypeRef string);
// kept: no caller in this program
CFArrayRef ZDStringCreateComponentsSeparatedByString(CFTypeRef string, CFTypeRef separator);
// kept: no caller in this program
CFStringRef ZDStringCreateByTrimmingCharactersInSet(CFTypeRef string, CFCharacterSetRef set);
// kept: no caller in this program
CFStringRef ZDStringCreateByPadding(CFTypeRef string, unsigned int newLength, CFTypeRef padString,
                                    unsigned int padIndex);
// kept: no caller in this program
CFStringRef ZDStringCreateDecomposedWithCanonicalMapping(CFTypeRef string);
// kept: no caller in this program
CFStringRef ZDStringCreatePrecomposedWithCanonicalMapping(CFTypeRef string);
// kept: no caller in this program
CFStringRef ZDStringCreateDecomposedWithCompatibilityMapping(CFTypeRef string);
// kept: no caller in this program
CFStringRef ZDStringCreatePrecomposedWithCompatibilityMapping(CFTypeRef string);
CFStringRef ZDStringCreateByReplacingOccurrences(CFTypeRef string, CFTypeRef target, CFTypeRef replacement);
CFStringRef ZDStringCreateByReplacingOccurrencesWithOptionsInRange(CFTypeRef string, CFTypeRef target,
                                                                   CFTypeRef replacement, CFOptionFlags options,
                                                                   CFRange range);
// kept: no caller in this program
CFStringRef ZDStringCreateByReplacingCharactersInRange(CFTypeRef string, CFRange range, CFTypeRef replacement);

// Changing a mutable string: 0 when the first argument is no mutable CF string.
// kept: no caller in this program
int ZDStringAppend(CFTypeRef string, CFTypeRef appended);
// kept: no caller in this program
int ZDStringAppendFormat(CFTypeRef string, CFStringRef format, ...);
// 0 unless the index is below the length.
// kept: no caller in this program
int ZDStringInsert(CFTypeRef string, unsigned int index, CFTypeRef inserted);
// kept: no caller in this program
int ZDStringReplaceCharactersInRange(CFTypeRef string, CFRange range, CFTypeRef replacement);
// kept: no caller in this program
int ZDStringDeleteCharactersInRange(CFTypeRef string, CFRange range);
// kept: no caller in this program
int ZDStringSetString(CFTypeRef string, CFTypeRef replacement);
// The number of replacements made.
// kept: no caller in this program
int ZDStringReplaceOccurrences(CFTypeRef string, CFTypeRef target, CFTypeRef replacement);
int ZDStringReplaceOccurrencesWithOptionsInRange(CFTypeRef string, CFTypeRef target, CFTypeRef replacement,
                                                 CFOptionFlags options, CFRange range);

// Numbers held as text.
unsigned long long ParseTrailingNumber(const char* text);
unsigned long long ParseTrailingDecimal(const char* text);
// kept: no caller in this program
unsigned long long ParseTrailingHex(const char* text);

int ZDStringGetIntValue(CFTypeRef string);
int ZDStringGetIntegerValue(CFTypeRef string);
long long ZDStringGetLongLongValue(CFTypeRef string);
unsigned long long ZDStringGetUnsignedLongLongValue(CFTypeRef string);
float ZDStringGetFloatValue(CFTypeRef string);
double ZDStringGetDoubleValue(CFTypeRef string);
// True when the first non-blank character is Y, y, T, t or a digit 1 to 9.
bool ZDStringGetBoolValue(CFTypeRef string);

// Encodings and bytes.
// kept: no caller in this program
unsigned int ZDStringGetFastestEncoding(CFTypeRef string);
// kept: no caller in this program
unsigned int ZDStringGetSmallestEncoding(CFTypeRef string);
// A new empty mutable data for a null or non-string argument.
CFDataRef ZDStringCreateDataWithEncoding(CFTypeRef string, unsigned int encoding);
CFDataRef ZDStringCreateDataWithEncodingAllowLossy(CFTypeRef string, unsigned int encoding, int allowLossy);
// kept: no caller in this program
unsigned int ZDStringGetLengthOfBytes(CFTypeRef string, unsigned int encoding);
unsigned int ZDStringGetMaximumLengthOfBytes(CFTypeRef string, unsigned int encoding);
// kept: no caller in this program
bool ZDStringGetCString(CFTypeRef string, char* buffer, unsigned int bufferSize, unsigned int encoding);
// options bit 1: lossy with "?"; bit 2: external representation.
// kept: no caller in this program
bool ZDStringGetBytes(CFTypeRef string, void* buffer, unsigned int maxBytes, unsigned int* usedLength,
                      unsigned int encoding, unsigned int options, CFRange range);

// Narrow and wide text; empty for nullptr, non-strings and empty strings.
std::string ZDStringToStdString(CFTypeRef string);
std::string ZDStringToAnsiStdString(CFTypeRef string);
// kept: no caller in this program
std::wstring ZDStringToStdWString(CFTypeRef string);
// Zone blocks: free with ZDStringFreeCString or ZDStringFreeAnsiCString.
char* ZDStringCopyUtf8CString(CFTypeRef string);
// kept: no caller in this program
char* ZDStringCopyAnsiCString(CFTypeRef string);
// UTF-8 for ZD_UTF8_STRING_ENCODING, the system code page for any other number.
char* ZDStringCopyCString(CFTypeRef string, unsigned int encoding);
void ZDStringFreeCString(char* text);
// kept: no caller in this program
void ZDStringFreeAnsiCString(char* text);

// Character access through a window of 64 units; 0 outside the range.
struct ZDStringInlineBuffer {
    UniChar buffer[64];
    CFStringRef string;
    const UniChar* directBuffer;
    CFRange range;
    CFIndex bufferedRangeStart;
    CFIndex bufferedRangeEnd;
};

void ZDStringInlineBufferInit(CFTypeRef string, ZDStringInlineBuffer* buffer, CFRange range);
UniChar ZDStringInlineBufferGetCharacter(ZDStringInlineBuffer* buffer, CFIndex index);

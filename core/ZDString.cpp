/*
 * Wraps CoreFoundation string calls in functions that accept any CFTypeRef and check it before
 * use: ZDIsString guards almost every entry, IsInside or IsStrictlyInside vets ranges, and counts
 * above INT32_MAX are refused or clamped before becoming a CFIndex. Failures give 0, false,
 * nullptr or a NotFound range, but several creators return a new empty mutable string instead, so
 * each function's failure value differs. Functions that change a mutable string route string
 * arguments through Operand, which copies an argument that is the target itself. Narrow and wide
 * text goes through a zero-terminated copy of the units in a zone block, and the inline buffer
 * reads strings in small windows.
 */
#include "core/ZDString.h"

#include <stdint.h>
#include <string.h>

#include "core/CFRef.h"
#include "core/TextConvert.h"
#include "core/ZDData.h"
#include "core/ZDTypeTest.h"
#include "core/ZDZone.h"

// The casts from UniChar* to wchar_t* below depend on this size match.
static_assert(sizeof(wchar_t) == sizeof(UniChar), "wide text is UTF-16");

namespace {

// Functions that change a string accept only strings for which this holds.
bool IsMutableString(CFTypeRef object) { return ZDIsString(object) && __CFStringIsMutable((CFStringRef)object); }

CFStringRef Str(CFTypeRef object) { return (CFStringRef)object; }

CFMutableStringRef MutStr(CFTypeRef object) { return (CFMutableStringRef)object; }

CFIndex Length(CFTypeRef string) { return CFStringGetLength(Str(string)); }

CFRange NotFound() { return CFRangeMake(ZD_NOT_FOUND, 0); }

CFRange WholeString(CFTypeRef string) { return CFRangeMake(0, Length(string)); }

// Inside: the string is not empty, the range starts before its end and ends at or
// before it. Negative locations and lengths fail as large unsigned numbers.
bool IsInside(CFIndex length, CFRange range) {
    // With length 5, range (3,2) passes because 3 < 5 and 5 <= 5, but (5,0) fails, so an empty
    // range at the end is refused. Location -1 becomes 0xFFFFFFFF and fails. The sum is taken in
    // 64 bits and cannot wrap.
    unsigned long long location = (UInt32)range.location;
    unsigned long long count = (UInt32)range.length;
    return length > 0 && location < (unsigned long long)length && location + count <= (unsigned long long)length;
}

// The stricter test of the line, paragraph and composed-character members:
// the range must end before the last unit.
bool IsStrictlyInside(CFIndex length, CFRange range) {
    // With length 5, (3,1) passes but (3,2) fails because 5 is not below 5. An empty string fails
    // because no location is below 0.
    unsigned long long location = (UInt32)range.location;
    unsigned long long count = (UInt32)range.length;
    return location < (unsigned long long)length && location + count < (unsigned long long)length;
}

CFStringEncoding Encoding(unsigned int number) { return CFStringConvertNSStringEncodingToEncoding(number); }

// Values above INT32_MAX become INT32_MAX, so a 4-gigabyte buffer size is passed as 2147483647.
CFIndex ClampToCFIndex(unsigned int value) { return value > (unsigned int)INT32_MAX ? INT32_MAX : (CFIndex)value; }

// A string argument that is the mutable string being changed is first copied,
// so the library never reads from the string it is writing.
class Operand {
public:
    // When the copy cannot be made, string ends up null and Get returns nullptr, which every
    // caller checks before changing the target.
    Operand(CFTypeRef target, CFTypeRef operand) : string(Str(operand)) {
        if (target == operand) {
            copy.reset(CFStringCreateCopy(kCFAllocatorDefault, Str(operand)));
            string = copy;
        }
    }
    Operand(const Operand&) = delete;
    Operand& operator=(const Operand&) = delete;
    CFStringRef Get() const { return string; }

private:
    CFRef<CFStringRef> copy;
    CFStringRef string;
};

// All units of a string followed by a zero unit, in a zone block; nullptr when none can be had.
UniChar* CopyTerminatedUnits(CFTypeRef string) {
    // Zeroed allocation supplies the terminating unit, and an empty string yields a one-unit block
    // that holds only that zero.
    CFIndex length = Length(string);
    UniChar* units = (UniChar*)ZDZoneCalloc(nullptr, (size_t)length + 1, sizeof(UniChar));
    if (units && length)
        CFStringGetCharacters(Str(string), CFRangeMake(0, length), units);
    return units;
}

std::string UnitsToNarrow(CFTypeRef string, bool utf8) {
    UniChar* units = CopyTerminatedUnits(string);
    if (!units)
        return std::string();
    // No length is passed, so the conversion works from the zero-terminated copy.
    std::string text = utf8 ? WideToUtf8((const wchar_t*)units) : WideToAnsi((const wchar_t*)units);
    ZDZoneFree(nullptr, units);
    return text;
}

char* CopyNarrowCString(CFTypeRef string, bool utf8) {
    if (!ZDIsString(string))
        return nullptr;
    std::string text = UnitsToNarrow(string, utf8);
    char* block = (char*)ZDZoneMalloc(nullptr, 4 * text.size() + 4);
    if (block && !text.empty())
        memcpy(block, text.data(), text.size());
    return block;
}

std::string ToNarrow(CFTypeRef string, bool utf8) {
    if (!ZDIsString(string) || Length(string) == 0)
        return std::string();
    // ToNarrow falls back to converting without the zone copy when the copy cannot be had.
    char* copy = utf8 ? ZDStringCopyUtf8CString(string) : ZDStringCopyCString(string, ZD_ASCII_STRING_ENCODING);
    if (copy) {
        std::string text(copy);
        ZDStringFreeCString(copy);
        return text;
    }
    return UnitsToNarrow(string, utf8);
}

// Joins two strings through one block of units; a mutable copy of the first with the
// second appended when no block can be had.
CFStringRef Concatenate(CFStringRef first, CFStringRef second) {
    CFIndex length1 = CFStringGetLength(first);
    CFIndex length2 = CFStringGetLength(second);
    // The total is computed in 64 bits. A total of 0 or one above INT32_MAX skips the block and
    // takes the mutable-copy path, so two empty strings give a mutable empty string rather than an
    // immutable one.
    unsigned long long total = (unsigned long long)length1 + (unsigned long long)length2;
    UniChar* units = nullptr;
    if (total > 0 && total <= (unsigned long long)INT32_MAX)
        units = (UniChar*)ZDZoneCalloc(nullptr, (size_t)total, sizeof(UniChar));
    if (!units) {
        CFMutableStringRef copy = CFStringCreateMutableCopy(kCFAllocatorDefault, 0, first);
        if (copy)
            CFStringAppend(copy, second);
        return copy;
    }
    CFStringGetCharacters(first, CFRangeMake(0, length1), units);
    // The second string's units go at offset length1, right after the first's.
    CFStringGetCharacters(second, CFRangeMake(0, length2), units + length1);
    CFStringRef result = CFStringCreateWithCharacters(kCFAllocatorDefault, units, (CFIndex)total);
    ZDZoneFree(nullptr, units);
    return result;
}

CFStringRef CreateNormalized(CFTypeRef string, CFStringNormalizationForm form) {
    if (!ZDIsString(string))
        return nullptr;
    CFMutableStringRef copy = CFStringCreateMutableCopy(kCFAllocatorDefault, 0, Str(string));
    if (copy)
        CFStringNormalize(copy, form);
    return copy;
}

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexLetter(char c) { return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool IsHexDigit(char c) { return IsDecimalDigit(c) || IsHexLetter(c); }

unsigned int HexValue(char c) {
    if (IsDecimalDigit(c))
        return (unsigned int)(c - '0');
    if (c >= 'a' && c <= 'f')
        return (unsigned int)(c - 'a' + 10);
    return (unsigned int)(c - 'A' + 10);
}

// The last run of digits of a text, read from its end without a sign (wrapping on overflow).
unsigned long long ParseTrailing(const char* text, unsigned int base) {
    if (!text || !*text)
        return 0;
    bool (*isDigit)(char) = base == 16 ? IsHexDigit : IsDecimalDigit;
    size_t i = strlen(text);
    while (i > 0 && !isDigit(text[i - 1]))
        i--;
    unsigned long long value = 0;
    unsigned long long weight = 1;
    while (i > 0 && isDigit(text[i - 1])) {
        value += weight * HexValue(text[i - 1]);
        weight *= base;
        i--;
    }
    return value;
}

bool FitsIn31Bits(unsigned long long value) { return (value >> 31) == 0; }

}  // namespace

// Creation.

CFTypeID ZDStringGetTypeID() { return CFStringGetTypeID(); }

CFMutableStringRef ZDStringCreateMutable() { return CFStringCreateMutable(kCFAllocatorDefault, 0); }

// A non-string gives a new empty mutable string, not nullptr.
CFMutableStringRef ZDStringCreateMutableCopy(CFTypeRef object) {
    if (!ZDIsString(object))
        return ZDStringCreateMutable();
    return CFStringCreateMutableCopy(kCFAllocatorDefault, 0, Str(object));
}

// Unlike the checked copy, a non-string gives nullptr here, which lets ZDScannerCreate refuse it.
CFMutableStringRef ZDStringCreateMutableCopyUnchecked(CFTypeRef string) {
    if (!ZDIsString(string))
        return nullptr;
    return CFStringCreateMutableCopy(kCFAllocatorDefault, 0, Str(string));
}

unsigned int ZDStringGetDefaultCStringEncoding() { return ZD_UTF8_STRING_ENCODING; }

CFStringRef ZDStringCreateWithUtf8CString(const char* text) {
    if (!text)
        return nullptr;
    return CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8);
}

CFStringRef ZDStringCreateWithCString(const char* text, unsigned int encoding) {
    if (!text)
        return nullptr;
    return CFStringCreateWithCString(kCFAllocatorDefault, text, Encoding(encoding));
}

CFStringRef ZDStringCreateWithCharacters(const UniChar* chars, unsigned int count) {
    // A null pointer is allowed only with a count of 0, which gives an empty string.
    if ((!chars && count) || count > (unsigned int)INT32_MAX)
        return nullptr;
    return CFStringCreateWithCharacters(kCFAllocatorDefault, chars, (CFIndex)count);
}

CFStringRef ZDStringCreateWithCharactersNoCopy(const UniChar* chars, unsigned int count, int freeWhenDone) {
    if (!chars || count > (unsigned int)INT32_MAX)
        return nullptr;
    // With freeWhenDone the default allocator frees the caller's units when the string is
    // released; otherwise kCFAllocatorNull leaves them to the caller, who must keep them alive as
    // long as the string.
    return CFStringCreateWithCharactersNoCopy(kCFAllocatorDefault, chars, (CFIndex)count,
                                              freeWhenDone ? kCFAllocatorDefault : kCFAllocatorNull);
}

CFStringRef ZDStringCreateWithFormat(CFStringRef format, ...) {
    va_list args;
    va_start(args, format);
    CFStringRef result = ZDStringCreateWithFormatAndArguments(format, args);
    va_end(args);
    return result;
}

CFStringRef ZDStringCreateWithFormatAndArguments(CFStringRef format, va_list arguments) {
    if (!ZDIsString(format))
        return nullptr;
    return CFStringCreateWithFormatAndArguments(kCFAllocatorDefault, nullptr, format, arguments);
}

CFStringRef ZDStringCreateWithData(CFTypeRef data, unsigned int encoding) {
    if (!data || CFGetTypeID(data) != CFDataGetTypeID())
        return nullptr;
    return CFStringCreateFromExternalRepresentation(kCFAllocatorDefault, (CFDataRef)data, Encoding(encoding));
}

CFStringRef ZDStringCreateWithBytes(const void* bytes, unsigned int count, unsigned int encoding) {
    // Null bytes give an empty mutable string whatever the count.
    if (!bytes)
        return ZDStringCreateMutable();
    if (count > (unsigned int)INT32_MAX)
        return nullptr;
    // The bytes are read without external-representation handling, because the last argument is
    // false.
    return CFStringCreateWithBytes(kCFAllocatorDefault, (const UInt8*)bytes, (CFIndex)count, Encoding(encoding), false);
}

CFStringRef ZDStringCreateWithBytesNoCopy(const void* bytes, unsigned int count, unsigned int encoding,
                                          int freeWhenDone) {
    if (!bytes)
        return ZDStringCreateMutable();
    if (count > (unsigned int)INT32_MAX)
        return nullptr;
    return CFStringCreateWithBytesNoCopy(kCFAllocatorDefault, (const UInt8*)bytes, (CFIndex)count, Encoding(encoding),
                                         false, freeWhenDone ? kCFAllocatorDefault : kCFAllocatorNull);
}

CFStringRef ZDArrayCreateJoinedString(CFTypeRef array, CFTypeRef separator) {
    // A non-array, an empty array, or an array with any non-string element all give an empty
    // mutable string.
    if (!array || CFGetTypeID(array) != CFArrayGetTypeID())
        return ZDStringCreateMutable();
    CFArrayRef elements = (CFArrayRef)array;
    CFIndex count = CFArrayGetCount(elements);
    if (count == 0)
        return ZDStringCreateMutable();
    // The library joins strings only.
    for (CFIndex i = 0; i < count; i++) {
        if (!ZDIsString(CFArrayGetValueAtIndex(elements, i)))
            return ZDStringCreateMutable();
    }
    // A missing or non-string separator is replaced by ",".
    CFStringRef glue = ZDIsString(separator) ? Str(separator) : CFSTR(",");
    return CFStringCreateByCombiningStrings(kCFAllocatorDefault, elements, glue);
}

CFTypeRef ZDStringCreatePropertyList(CFTypeRef string) {
    if (!ZDIsString(string))
        return nullptr;
    // The string is encoded as UTF-8 data first because the parser reads bytes.
    CFRef<CFDataRef> data(
        CFStringCreateExternalRepresentation(kCFAllocatorDefault, Str(string), kCFStringEncodingUTF8, 0));
    if (!data)
        return nullptr;
    // The parse uses immutable options and drops the error string, so any parse failure shows only
    // as nullptr.
    return CFPropertyListCreateFromXMLData(kCFAllocatorDefault, data, 0, nullptr);
}

// Characters and substrings.

int ZDStringIsString(CFTypeRef object) { return ZDIsString(object) ? 1 : 0; }

unsigned int ZDStringGetLength(CFTypeRef string) {
    if (!ZDIsString(string))
        return 0;
    // Gives 0 for non-strings as well, so callers cannot tell a non-string from an empty string by
    // length alone.
    return (unsigned int)Length(string);
}

UniChar ZDStringGetCharacterAtIndex(CFTypeRef string, unsigned int index) {
    // An index at or past the end gives 0, the same value as a stored zero unit.
    if (!ZDIsString(string) || index >= (unsigned int)Length(string))
        return 0;
    return CFStringGetCharacterAtIndex(Str(string), (CFIndex)index);
}

int ZDStringGetCharacters(CFTypeRef string, UniChar* buffer) {
    // An empty string gives 0 here, as the whole-string range would fail IsInside anyway.
    if (!ZDIsString(string) || !buffer || Length(string) == 0)
        return 0;
    return ZDStringGetCharactersInRange(string, buffer, WholeString(string));
}

int ZDStringGetCharactersInRange(CFTypeRef string, UniChar* buffer, CFRange range) {
    if (!ZDIsString(string) || !buffer || !IsInside(Length(string), range))
        return 0;
    CFStringGetCharacters(Str(string), range, buffer);
    return 1;
}

CFStringRef ZDStringCreateSubstringWithRange(CFTypeRef string, CFRange range) {
    if (!ZDIsString(string) || !IsInside(Length(string), range))
        return nullptr;
    return CFStringCreateWithSubstring(kCFAllocatorDefault, Str(string), range);
}

CFStringRef ZDStringCreateSubstringFromIndex(CFTypeRef string, unsigned int index) {
    if (!ZDIsString(string))
        return nullptr;
    CFIndex length = Length(string);
    // An index equal to the length gives nullptr, not an empty string.
    if (length == 0 || index >= (unsigned int)length)
        return nullptr;
    return CFStringCreateWithSubstring(kCFAllocatorDefault, Str(string),
                                       CFRangeMake((CFIndex)index, length - (CFIndex)index));
}

CFStringRef ZDStringCreateSubstringToIndex(CFTypeRef string, unsigned int index) {
    if (!ZDIsString(string))
        return nullptr;
    CFIndex length = Length(string);
    if (length == 0)
        return nullptr;
    // The count is min(index, length - 1): with length 5, index 2 gives the first two units and
    // index 10 gives four, so the last unit is never included.
    CFIndex count = (CFIndex)(index < (unsigned int)(length - 1) ? index : (unsigned int)(length - 1));
    return CFStringCreateWithSubstring(kCFAllocatorDefault, Str(string), CFRangeMake(0, count));
}

const char* ZDStringGetAsciiCStringPtr(CFTypeRef string) {
    if (!ZDIsString(string))
        return nullptr;
    // CFStringGetCStringPtr may return NULL when no direct pointer is available, so callers must
    // be ready to copy instead.
    return CFStringGetCStringPtr(Str(string), kCFStringEncodingASCII);
}

const char* ZDStringGetUtf8CStringPtr(CFTypeRef string) {
    if (!ZDIsString(string))
        return nullptr;
    return CFStringGetCStringPtr(Str(string), kCFStringEncodingUTF8);
}

// Comparison.

bool ZDStringIsEqual(CFTypeRef string, CFTypeRef other) {
    // Identity is tested first, so two null arguments compare equal.
    if (string == other)
        return true;
    if (!ZDIsString(string) || !ZDIsString(other))
        return false;
    return CFStringCompare(Str(string), Str(other), 0) == kCFCompareEqualTo;
}

int ZDStringHasPrefix(CFTypeRef string, CFTypeRef prefix) {
    // A string is its own prefix, and this identity test runs before any type check.
    if (string && string == prefix)
        return 1;
    if (!ZDIsString(string) || !ZDIsString(prefix))
        return 0;
    return CFStringHasPrefix(Str(string), Str(prefix)) ? 1 : 0;
}

int ZDStringHasSuffix(CFTypeRef string, CFTypeRef suffix) {
    if (string && string == suffix)
        return 1;
    if (!ZDIsString(string) || !ZDIsString(suffix))
        return 0;
    return CFStringHasSuffix(Str(string), Str(suffix)) ? 1 : 0;
}

CFComparisonResult ZDStringCompare(CFTypeRef string, CFTypeRef other) {
    return ZDStringCompareWithOptions(string, other, 0);
}

CFComparisonResult ZDStringCompareWithOptions(CFTypeRef string, CFTypeRef other, CFOptionFlags options) {
    // Identical arguments and non-strings all report equal rather than failing.
    if (string == other || !ZDIsString(string) || !ZDIsString(other))
        return kCFCompareEqualTo;
    return CFStringCompare(Str(string), Str(other), options);
}

CFComparisonResult ZDStringCompareWithOptionsInRange(CFTypeRef string, CFTypeRef other, CFOptionFlags options,
                                                     CFRange range) {
    if (string == other || !ZDIsString(string) || !ZDIsString(other) || !IsInside(Length(string), range))
        return kCFCompareEqualTo;
    // Option bits outside 0x43 are dropped before the call.
    return CFStringCompareWithOptions(Str(string), Str(other), range, options & 0x43);
}

CFComparisonResult ZDStringCaseInsensitiveCompare(CFTypeRef string, CFTypeRef other) {
    return ZDStringCompareWithOptions(string, other, kCFCompareCaseInsensitive);
}

// Searching.

CFRange ZDStringFind(CFTypeRef string, CFTypeRef stringToFind) {
    return ZDStringFindWithOptions(string, stringToFind, 0);
}

CFRange ZDStringFindWithOptions(CFTypeRef string, CFTypeRef stringToFind, CFOptionFlags options) {
    if (!ZDIsString(string))
        return NotFound();
    return ZDStringFindWithOptionsInRange(string, stringToFind, options, WholeString(string));
}

CFRange ZDStringFindWithOptionsInRange(CFTypeRef string, CFTypeRef stringToFind, CFOptionFlags options, CFRange range) {
    if (!ZDIsString(string) || !ZDIsString(stringToFind) || !IsInside(Length(string), range))
        return NotFound();
    CFRange found;
    // Option bits outside 0x0F are dropped, and a failed search gives location ZD_NOT_FOUND with
    // length 0.
    if (!CFStringFindWithOptions(Str(string), Str(stringToFind), range, options & 0x0F, &found))
        return NotFound();
    return found;
}

CFRange ZDStringFindCharacterFromSet(CFTypeRef string, CFCharacterSetRef set) {
    return ZDStringFindCharacterFromSetWithOptions(string, set, 0);
}

CFRange ZDStringFindCharacterFromSetWithOptions(CFTypeRef string, CFCharacterSetRef set, CFOptionFlags options) {
    if (!ZDIsString(string))
        return NotFound();
    return ZDStringFindCharacterFromSetInRange(string, set, options, WholeString(string));
}

CFRange ZDStringFindCharacterFromSetInRange(CFTypeRef string, CFCharacterSetRef set, CFOptionFlags options,
                                            CFRange range) {
    if (!ZDIsString(string) || !ZDIsCharacterSet(set) || !IsInside(Length(string), range))
        return NotFound();
    CFRange found;
    // Option bits outside 0x07 are dropped before the call.
    if (!CFStringFindCharacterFromSet(Str(string), set, range, options & 0x07, &found))
        return NotFound();
    return found;
}

CFRange ZDStringGetRangeOfComposedCharactersAtIndex(CFTypeRef string, unsigned int index) {
    if (!ZDIsString(string) || index >= (unsigned int)Length(string))
        return NotFound();
    return CFStringGetRangeOfComposedCharactersAtIndex(Str(string), (CFIndex)index);
}

CFRange ZDStringGetRangeOfComposedCharactersForRange(CFTypeRef string, CFRange range) {
    if (!ZDIsString(string) || !IsStrictlyInside(Length(string), range))
        return NotFound();
    CFRange first = CFStringGetRangeOfComposedCharactersAtIndex(Str(string), range.location);
    // The second lookup is at location + length, one unit past the range: for range (2,3) it looks
    // at unit 5, whose cluster is then covered by the result. IsStrictlyInside keeps that index
    // below the length.
    CFRange last = CFStringGetRangeOfComposedCharactersAtIndex(Str(string), range.location + range.length);
    return CFRangeMake(first.location, last.location + last.length - first.location);
}

int ZDStringGetLineBounds(CFTypeRef string, CFIndex* lineStart, CFIndex* lineEnd, CFIndex* contentsEnd, CFRange range) {
    if (!ZDIsString(string) || !IsStrictlyInside(Length(string), range))
        return 0;
    CFIndex start = 0, end = 0, contents = 0;
    // All three results are computed, and only the outputs the caller asked for are written.
    CFStringGetLineBounds(Str(string), range, &start, &end, &contents);
    if (lineStart)
        *lineStart = start;
    if (lineEnd)
        *lineEnd = end;
    if (contentsEnd)
        *contentsEnd = contents;
    return 1;
}

CFRange ZDStringGetLineRange(CFTypeRef string, CFRange range) {
    CFIndex start = 0, end = 0;
    if (!ZDStringGetLineBounds(string, &start, &end, nullptr, range))
        return NotFound();
    // A line with start 0 and end 6 gives range (0,7).
    return CFRangeMake(start, end - start + 1);
}

int ZDStringGetParagraphBounds(CFTypeRef string, CFIndex* paragraphStart, CFIndex* paragraphEnd, CFIndex* contentsEnd,
                               CFRange range) {
    if (!ZDIsString(string) || !IsStrictlyInside(Length(string), range))
        return 0;
    CFIndex start = 0, end = 0, contents = 0;
    CFStringGetParagraphBounds(Str(string), range, &start, &end, &contents);
    if (paragraphStart)
        *paragraphStart = start;
    if (paragraphEnd)
        *paragraphEnd = end;
    if (contentsEnd)
        *contentsEnd = contents;
    return 1;
}

CFRange ZDStringGetParagraphRange(CFTypeRef string, CFRange range) {
    CFIndex start = 0, end = 0;
    if (!ZDStringGetParagraphBounds(string, &start, &end, nullptr, range))
        return NotFound();
    // As with lines, paragraph start 0 and end 6 give range (0,7).
    return CFRangeMake(start, end - start + 1);
}

// New strings from old ones.

CFStringRef ZDStringCreateByAppendingString(CFTypeRef string, CFTypeRef other) {
    // A non-string first argument gives a mutable copy of the second, or an empty mutable string
    // when neither is a string.
    if (!ZDIsString(string))
        return ZDStringCreateMutableCopy(other);
    if (!ZDIsString(other))
        return CFStringCreateMutableCopy(kCFAllocatorDefault, 0, Str(string));
    return Concatenate(Str(string), Str(other));
}

CFStringRef ZDStringCreateByAppendingFormat(CFTypeRef string, CFStringRef format, ...) {
    if (!ZDIsString(format))
        return ZDStringCreateMutableCopy(string);
    va_list args;
    va_start(args, format);
    // text is null when formatting fails; the call below then returns a plain copy of the first
    // string.
    CFRef<CFStringRef> text(CFStringCreateWithFormatAndArguments(kCFAllocatorDefault, nullptr, format, args));
    va_end(args);
    // Without a first string the result is the formatted text alone.
    return ZDStringCreateByAppendingString(string, text);
}

CFStringRef ZDStringCreateUppercase(CFTypeRef string) {
    // Case mapping uses no locale, and a non-string gives an empty mutable string that stays
    // empty.
    CFMutableStringRef copy = ZDStringCreateMutableCopy(string);
    if (copy)
        CFStringUppercase(copy, nullptr);
    return copy;
}

CFStringRef ZDStringCreateLowercase(CFTypeRef string) {
    CFMutableStringRef copy = ZDStringCreateMutableCopy(string);
    if (copy)
        CFStringLowercase(copy, nullptr);
    return copy;
}

CFStringRef ZDStringCreateCapitalized(CFTypeRef string) {
    CFMutableStringRef copy = ZDStringCreateMutableCopy(string);
    if (copy)
        CFStringCapitalize(copy, nullptr);
    return copy;
}

CFArrayRef ZDStringCreateComponentsSeparatedByString(CFTypeRef string, CFTypeRef separator) {
    if (!ZDIsString(string) || !ZDIsString(separator))
        return nullptr;
    // Both arguments must be strings; otherwise the result is nullptr rather than an empty array.
    return CFStringCreateArrayBySeparatingStrings(kCFAllocatorDefault, Str(string), Str(separator));
}

CFStringRef ZDStringCreateByTrimmingCharactersInSet(CFTypeRef string, CFCharacterSetRef set) {
    if (!ZDIsString(string) || !ZDIsCharacterSet(set))
        return nullptr;
    CFIndex length = Length(string);
    if (length == 0)
        return ZDStringCreateMutable();
    // Works on the string's own units when CoreFoundation exposes them, and on a copied block
    // otherwise.
    const UniChar* units = CFStringGetCharactersPtr(Str(string));
    UniChar* block = nullptr;
    if (!units) {
        block = (UniChar*)ZDZoneCalloc(nullptr, (size_t)length, sizeof(UniChar));
        // If no block can be had, the string is returned untrimmed as a mutable copy.
        if (!block)
            return ZDStringCreateMutableCopy(string);
        CFStringGetCharacters(Str(string), CFRangeMake(0, length), block);
        units = block;
    }
    CFIndex first = 0;
    while (first < length && CFCharacterSetIsCharacterMember(set, units[first]))
        first++;
    CFStringRef result;
    // A string made only of set members trims to an empty mutable string.
    if (first == length) {
        result = ZDStringCreateMutable();
    } else {
        CFIndex last = length - 1;
        // Trace of "  ab " with a whitespace set: first stops at 2 and last at 3, giving the two
        // units "ab". Because units[first] is not in the set, last > first guarantees at least one
        // unit.
        while (last > first && CFCharacterSetIsCharacterMember(set, units[last]))
            last--;
        result = CFStringCreateWithCharacters(kCFAllocatorDefault, units + first, last - first + 1);
    }
    ZDZoneFree(nullptr, block);
    return result;
}

CFStringRef ZDStringCreateByPadding(CFTypeRef string, unsigned int newLength, CFTypeRef padString,
                                    unsigned int padIndex) {
    // The pad index must lie below the string's length; it also counts into the pad string,
    // and the library must never read past the pad string's end.
    if (!ZDIsString(string) || !ZDIsString(padString) || padIndex >= (unsigned int)Length(string) ||
        padIndex >= (unsigned int)Length(padString) || newLength > (unsigned int)INT32_MAX)
        return nullptr;
    CFMutableStringRef copy = CFStringCreateMutableCopy(kCFAllocatorDefault, 0, Str(string));
    if (copy)
        CFStringPad(copy, Str(padString), (CFIndex)newLength, (CFIndex)padIndex);
    return copy;
}

CFStringRef ZDStringCreateDecomposedWithCanonicalMapping(CFTypeRef string) {
    // A non-string gives nullptr here, unlike the case functions, which return an empty string.
    return CreateNormalized(string, kCFStringNormalizationFormD);
}

CFStringRef ZDStringCreatePrecomposedWithCanonicalMapping(CFTypeRef string) {
    return CreateNormalized(string, kCFStringNormalizationFormC);
}

CFStringRef ZDStringCreateDecomposedWithCompatibilityMapping(CFTypeRef string) {
    return CreateNormalized(string, kCFStringNormalizationFormKD);
}

CFStringRef ZDStringCreatePrecomposedWithCompatibilityMapping(CFTypeRef string) {
    return CreateNormalized(string, kCFStringNormalizationFormKC);
}

CFStringRef ZDStringCreateByReplacingOccurrences(CFTypeRef string, CFTypeRef target, CFTypeRef replacement) {
    if (!ZDIsString(string))
        return nullptr;
    // An empty string fails the whole-string range test and gives nullptr.
    return ZDStringCreateByReplacingOccurrencesWithOptionsInRange(string, target, replacement, 0, WholeString(string));
}

CFStringRef ZDStringCreateByReplacingOccurrencesWithOptionsInRange(CFTypeRef string, CFTypeRef target,
                                                                   CFTypeRef replacement, CFOptionFlags options,
                                                                   CFRange range) {
    if (!ZDIsString(string) || !ZDIsString(target) || !ZDIsString(replacement) || !IsInside(Length(string), range))
        return nullptr;
    CFMutableStringRef copy = CFStringCreateMutableCopy(kCFAllocatorDefault, 0, Str(string));
    if (copy)
        CFStringFindAndReplace(copy, Str(target), Str(replacement), range, options);
    return copy;
}

CFStringRef ZDStringCreateByReplacingCharactersInRange(CFTypeRef string, CFRange range, CFTypeRef replacement) {
    if (!ZDIsString(string) || !ZDIsString(replacement) || !IsInside(Length(string), range))
        return nullptr;
    CFMutableStringRef copy = CFStringCreateMutableCopy(kCFAllocatorDefault, 0, Str(string));
    if (copy)
        CFStringReplace(copy, range, Str(replacement));
    return copy;
}

// Changing a mutable string.

int ZDStringAppend(CFTypeRef string, CFTypeRef appended) {
    if (!IsMutableString(string) || !ZDIsString(appended))
        return 0;
    // Appending a string to itself reads from a copy taken before the change.
    Operand operand(string, appended);
    if (!operand.Get())
        return 0;
    CFStringAppend(MutStr(string), operand.Get());
    return 1;
}

int ZDStringAppendFormat(CFTypeRef string, CFStringRef format, ...) {
    if (!IsMutableString(string) || !ZDIsString(format))
        return 0;
    va_list args;
    va_start(args, format);
    // The format string is not routed through Operand.
    CFStringAppendFormatAndArguments(MutStr(string), nullptr, format, args);
    va_end(args);
    return 1;
}

int ZDStringInsert(CFTypeRef string, unsigned int index, CFTypeRef inserted) {
    // The index must lie below the length, so inserting at the end or into an empty string fails;
    // ZDStringAppend covers the end.
    if (!IsMutableString(string) || !ZDIsString(inserted) || index >= (unsigned int)Length(string))
        return 0;
    Operand operand(string, inserted);
    if (!operand.Get())
        return 0;
    CFStringInsert(MutStr(string), (CFIndex)index, operand.Get());
    return 1;
}

int ZDStringReplaceCharactersInRange(CFTypeRef string, CFRange range, CFTypeRef replacement) {
    if (!IsMutableString(string) || !ZDIsString(replacement) || !IsInside(Length(string), range))
        return 0;
    Operand operand(string, replacement);
    if (!operand.Get())
        return 0;
    CFStringReplace(MutStr(string), range, operand.Get());
    return 1;
}

int ZDStringDeleteCharactersInRange(CFTypeRef string, CFRange range) {
    if (!IsMutableString(string) || !IsInside(Length(string), range))
        return 0;
    // The range is checked by IsInside first, so an empty range at the end fails.
    CFStringDelete(MutStr(string), range);
    return 1;
}

int ZDStringSetString(CFTypeRef string, CFTypeRef replacement) {
    if (!IsMutableString(string) || !ZDIsString(replacement))
        return 0;
    // Setting a string to itself changes nothing but still reports success.
    if (string != replacement)
        CFStringReplaceAll(MutStr(string), Str(replacement));
    return 1;
}

int ZDStringReplaceOccurrences(CFTypeRef string, CFTypeRef target, CFTypeRef replacement) {
    // An empty mutable string gives 0, because its whole-string range would fail the inner range
    // test.
    if (!IsMutableString(string) || Length(string) == 0)
        return 0;
    return ZDStringReplaceOccurrencesWithOptionsInRange(string, target, replacement, 0, WholeString(string));
}

int ZDStringReplaceOccurrencesWithOptionsInRange(CFTypeRef string, CFTypeRef target, CFTypeRef replacement,
                                                 CFOptionFlags options, CFRange range) {
    if (!IsMutableString(string) || !ZDIsString(target) || !ZDIsString(replacement) || !IsInside(Length(string), range))
        return 0;
    Operand find(string, target);
    Operand with(string, replacement);
    if (!find.Get() || !with.Get())
        return 0;
    // The result is the number of replacements made, so 0 also means nothing matched.
    return (int)CFStringFindAndReplace(MutStr(string), find.Get(), with.Get(), range, options & 0x0F);
}

// Numbers held as text.

unsigned long long ParseTrailingNumber(const char* text) {
    // Scans back past non-hexadecimal characters, then over the trailing run of hexadecimal
    // characters, noting any decimal digit. Only a run that holds a decimal digit is parsed, and
    // it is parsed as decimal. "abc12" yields 12, while "face" has no decimal digit and yields 0.
    if (!text || !*text)
        return 0;
    size_t i = strlen(text);
    while (i > 0 && !IsHexDigit(text[i - 1]))
        i--;
    bool hasDecimal = false;
    while (i > 0 && IsHexDigit(text[i - 1])) {
        if (IsDecimalDigit(text[i - 1]))
            hasDecimal = true;
        i--;
    }
    return hasDecimal ? ParseTrailingDecimal(text) : 0;
}

unsigned long long ParseTrailingDecimal(const char* text) { return ParseTrailing(text, 10); }

// For "id=ff" this gives 255; weight grows by 16 per digit and wraps on a long run.
unsigned long long ParseTrailingHex(const char* text) { return ParseTrailing(text, 16); }

int ZDStringGetIntValue(CFTypeRef string) {
    if (!ZDIsString(string))
        return 0;
    // The library result is narrowed to int.
    return (int)CFStringGetIntValue(Str(string));
}

// The trailing number is tried first and used only when it needs more than 31 bits. "3000000000"
// keeps its low 32 bits and reads as -1294967296; smaller values such as "42" come from the
// library parser.
int ZDStringGetIntegerValue(CFTypeRef string) {
    if (!ZDIsString(string))
        return 0;
    std::string text = ZDStringToAnsiStdString(string);
    if (text.empty())
        return (int)CFStringGetIntValue(Str(string));
    unsigned long long value = ParseTrailingNumber(text.c_str());
    if (value != 0 && !FitsIn31Bits(value))
        return (int)(UInt32)value;
    return (int)CFStringGetIntValue(Str(string));
}

long long ZDStringGetLongLongValue(CFTypeRef string) {
    if (!ZDIsString(string))
        return 0;
    std::string text = ZDStringToAnsiStdString(string);
    if (text.empty())
        return (long long)CFStringGetIntValue(Str(string));
    // Same test as the int variant, but a value above 31 bits is returned with all 64 bits.
    unsigned long long value = ParseTrailingNumber(text.c_str());
    if (value != 0 && !FitsIn31Bits(value))
        return (long long)value;
    return (long long)CFStringGetIntValue(Str(string));
}

unsigned long long ZDStringGetUnsignedLongLongValue(CFTypeRef string) {
    if (!ZDIsString(string))
        return 0;
    std::string text = ZDStringToAnsiStdString(string);
    if (!text.empty()) {
        unsigned long long value = ParseTrailingNumber(text.c_str());
        // Any nonzero trailing value is returned, so "-1" yields 1, because the sign is never
        // read.
        if (value != 0)
            return value;
    }
    // The library's int result is sign-extended, so a negative value becomes a very large unsigned
    // number.
    return (unsigned long long)(long long)CFStringGetIntValue(Str(string));
}

float ZDStringGetFloatValue(CFTypeRef string) {
    if (!ZDIsString(string))
        return 0;
    return (float)CFStringGetDoubleValue(Str(string));
}

double ZDStringGetDoubleValue(CFTypeRef string) {
    if (!ZDIsString(string))
        return 0;
    return CFStringGetDoubleValue(Str(string));
}

bool ZDStringGetBoolValue(CFTypeRef string) {
    if (!ZDIsString(string) || Length(string) == 0)
        return false;
    // The predefined set numbered 2 supplies the leading characters to skip, and a null set skips
    // nothing.
    CFCharacterSetRef blanks = CFCharacterSetGetPredefined(2);
    ZDStringInlineBuffer buffer;
    ZDStringInlineBufferInit(string, &buffer, WholeString(string));
    CFIndex i = 0;
    UniChar c;
    // A zero unit or the end of the window also stops the loop, since the buffer gives 0 past the
    // range.
    while ((c = ZDStringInlineBufferGetCharacter(&buffer, i)) != 0 && blanks &&
           CFCharacterSetIsCharacterMember(blanks, c))
        i++;
    // Only the first character after the skipped ones decides: "  yes" and "7" give true, while "
    // 0" and "no" give false.
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// Encodings and bytes.

unsigned int ZDStringGetFastestEncoding(CFTypeRef string) {
    if (!ZDIsString(string))
        return 0;
    // The library's encoding is converted back into the numbering that Encoding accepts.
    return CFStringConvertEncodingToNSStringEncoding(CFStringGetFastestEncoding(Str(string)));
}

unsigned int ZDStringGetSmallestEncoding(CFTypeRef string) {
    if (!ZDIsString(string))
        return 0;
    return CFStringConvertEncodingToNSStringEncoding(CFStringGetSmallestEncoding(Str(string)));
}

CFDataRef ZDStringCreateDataWithEncoding(CFTypeRef string, unsigned int encoding) {
    return ZDStringCreateDataWithEncodingAllowLossy(string, encoding, 0);
}

CFDataRef ZDStringCreateDataWithEncodingAllowLossy(CFTypeRef string, unsigned int encoding, int allowLossy) {
    // A non-string gives an empty mutable data object, not nullptr.
    if (!ZDIsString(string))
        return ZDDataCreateMutable();
    // With lossy conversion, unrepresentable characters become '?'. With a loss byte of 0 the
    // conversion fails and the result is null.
    return CFStringCreateExternalRepresentation(kCFAllocatorDefault, Str(string), Encoding(encoding),
                                                allowLossy ? '?' : 0);
}

unsigned int ZDStringGetLengthOfBytes(CFTypeRef string, unsigned int encoding) {
    // This returns the same upper bound as the maximum, not an exact byte count.
    return ZDStringGetMaximumLengthOfBytes(string, encoding);
}

unsigned int ZDStringGetMaximumLengthOfBytes(CFTypeRef string, unsigned int encoding) {
    if (!ZDIsString(string))
        return 0;
    CFIndex size = CFStringGetMaximumSizeForEncoding(Length(string), Encoding(encoding));
    // A negative size from the library, returned when the bound overflows, is reported as 0.
    return size < 0 ? 0 : (unsigned int)size;
}

bool ZDStringGetCString(CFTypeRef string, char* buffer, unsigned int bufferSize, unsigned int encoding) {
    if (!ZDIsString(string) || !buffer || bufferSize == 0)
        return false;
    // The buffer size is clamped to INT32_MAX before it becomes a CFIndex.
    return CFStringGetCString(Str(string), buffer, ClampToCFIndex(bufferSize), Encoding(encoding)) != 0;
}

bool ZDStringGetBytes(CFTypeRef string, void* buffer, unsigned int maxBytes, unsigned int* usedLength,
                      unsigned int encoding, unsigned int options, CFRange range) {
    if (!ZDIsString(string) || !IsInside(Length(string), range))
        return false;
    // Bit 0 of options asks for '?' as the loss byte, and bit 1 asks for an external
    // representation.
    UInt8 lossByte = (options & 1) ? '?' : 0;
    Boolean external = (options & 2) ? true : false;
    CFIndex used = 0;
    CFIndex converted = CFStringGetBytes(Str(string), range, Encoding(encoding), lossByte, external, (UInt8*)buffer,
                                         buffer ? ClampToCFIndex(maxBytes) : 0, &used);
    if (usedLength)
        *usedLength = used < 0 ? 0 : (unsigned int)used;
    // Success means at least one character was converted; the range test already rules out an
    // empty range.
    return converted > 0;
}

// Narrow and wide text.

std::string ZDStringToStdString(CFTypeRef string) { return ToNarrow(string, true); }

std::string ZDStringToAnsiStdString(CFTypeRef string) { return ToNarrow(string, false); }

std::wstring ZDStringToStdWString(CFTypeRef string) {
    if (!ZDIsString(string) || Length(string) == 0)
        return std::wstring();
    UniChar* units = CopyTerminatedUnits(string);
    if (!units)
        return std::wstring();
    // The wide string ends at the first zero unit, so text after an embedded zero is dropped.
    std::wstring text((const wchar_t*)units);
    ZDZoneFree(nullptr, units);
    return text;
}

char* ZDStringCopyUtf8CString(CFTypeRef string) { return CopyNarrowCString(string, true); }

char* ZDStringCopyAnsiCString(CFTypeRef string) { return CopyNarrowCString(string, false); }

char* ZDStringCopyCString(CFTypeRef string, unsigned int encoding) {
    // Only the UTF-8 constant selects UTF-8, and every other encoding number gives ANSI text.
    return CopyNarrowCString(string, encoding == ZD_UTF8_STRING_ENCODING);
}

void ZDStringFreeCString(char* text) {
    if (text)
        ZDZoneFree(nullptr, text);
}

void ZDStringFreeAnsiCString(char* text) {
    if (text)
        ZDZoneFree(nullptr, text);
}

// Inline buffer.

void ZDStringInlineBufferInit(CFTypeRef string, ZDStringInlineBuffer* buffer, CFRange range) {
    if (!buffer)
        return;
    // Zeroing first means a failed init leaves string null, and reads then give 0.
    memset(buffer, 0, sizeof(*buffer));
    if (!ZDIsString(string))
        return;
    // The window never reaches outside the string.
    CFIndex length = Length(string);
    // The range is clipped: with length 10, range (8,5) becomes location 8 and count 2, and a
    // negative location starts at 0.
    CFIndex location = range.location < 0 ? 0 : (range.location > length ? length : range.location);
    CFIndex count = range.length < 0 ? 0 : range.length;
    if (count > length - location)
        count = length - location;
    buffer->string = Str(string);
    // Where no direct pointer exists, reads go through the windowed copy below.
    buffer->directBuffer = CFStringGetCharactersPtr(Str(string));
    buffer->range = CFRangeMake(location, count);
}

UniChar ZDStringInlineBufferGetCharacter(ZDStringInlineBuffer* buffer, CFIndex index) {
    if (!buffer || !buffer->string || index < 0 || index >= buffer->range.length)
        return 0;
    // Direct reads are offset by the range's location, because index counts from the range start.
    if (buffer->directBuffer)
        return buffer->directBuffer[buffer->range.location + index];
    if (index < buffer->bufferedRangeStart || index >= buffer->bufferedRangeEnd) {
        // A miss fills a window that starts 4 units before the index and holds up to 64 units. For
        // index 100 in a range of length 120, the window covers units 96 to 119.
        CFIndex start = index - 4;
        if (start < 0)
            start = 0;
        CFIndex end = start + 64;
        if (end > buffer->range.length)
            end = buffer->range.length;
        buffer->bufferedRangeStart = start;
        buffer->bufferedRangeEnd = end;
        CFStringGetCharacters(buffer->string, CFRangeMake(buffer->range.location + start, end - start), buffer->buffer);
    }
    // The buffer holds the window starting at bufferedRangeStart, so the index is rebased onto it.
    return buffer->buffer[index - buffer->bufferedRangeStart];
}

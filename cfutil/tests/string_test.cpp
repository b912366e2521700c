// Strings: creation and encodings, comparing, searching, changing, numbers in text.
#include "cf_test_support.h"

#include <gtest/gtest.h>

#include <string.h>

#include <vector>

using namespace cftest;

namespace {

struct CompareCase {
    const char *a;
    const char *b;
    CFStringCompareFlags options;
    CFComparisonResult expected;
};

// Examples: "A10b" against "a10C" with both flags folds case, finds 10 equal to 10, then b before
// c, giving -1; "file010" equals "file10" because digit runs compare by value; U+FF61 is unit
// 0xFF61 and the pair starts with 0xD83D, so by UTF-16 unit the first is larger.
const CompareCase kCompareCases[] = {
    {"abc", "abd", 0, -1},
    {"abd", "abc", 0, 1},
    {"abc", "abc", 0, 0},
    {"", "", 0, 0},
    {"", "a", 0, -1},
    {"ab", "abc", 0, -1},
    {"abc", "ab", 0, 1},
    {"abc", "ABC", 0, 1}, // 'a' sorts after 'A' by unit
    {"abc", "ABC", kCFCompareCaseInsensitive, 0},
    {"abc", "ABD", kCFCompareCaseInsensitive, -1},
    {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", kCFCompareCaseInsensitive, 0}, // Été / éTÉ
    {"\xC3\xA9", "z", 0, 1},                                                  // U+00E9 after 'z'
    {"\xEF\xBD\xA1", "\xF0\x9F\x98\x80", 0, 1}, // U+FF61 against a surrogate pair D83D DE00
    {"file10", "file9", 0, -1},
    {"file10", "file9", kCFCompareNumerically, 1},
    {"file9", "file10", kCFCompareNumerically, -1},
    {"file010", "file10", kCFCompareNumerically, 0},
    {"A10b", "a10C", kCFCompareNumerically | kCFCompareCaseInsensitive, -1},
    {"v2.10", "v2.9", kCFCompareNumerically, 1},
    // Backwards and anchored do not change a comparison.
    {"abc", "abd", kCFCompareBackwards, -1},
    {"abd", "abc", kCFCompareAnchored, 1},
    {"abc", "abc", kCFCompareBackwards | kCFCompareAnchored, 0},
};

// The expectations require exactly -1, 0 or 1, not just the right sign.
TEST(CFStringCompareTest, GivesExactlyMinusOneZeroOrOne) {
    for (const CompareCase &c : kCompareCases) {
        CFHolder<CFStringRef> a = Str(c.a), b = Str(c.b);
        EXPECT_EQ(c.expected, CFStringCompare(a.get(), b.get(), c.options))
            << c.a << " vs " << c.b << " options " << c.options;
    }
}

// The range selects part of the first string only: (2,5) of "xxhelloyy" is "hello", equal ignoring
// case; (2,6) is "helloy", longer, so 1; without the flag 'h' (0x68) sorts after 'H' (0x48).
TEST(CFStringCompareTest, WithOptionsComparesTheRangeOfTheFirst) {
    CFHolder<CFStringRef> a = Str("xxhelloyy"), b = Str("HELLO");
    EXPECT_EQ(0, CFStringCompareWithOptions(a.get(), b.get(), CFRangeMake(2, 5), kCFCompareCaseInsensitive));
    EXPECT_EQ(1, CFStringCompareWithOptions(a.get(), b.get(), CFRangeMake(2, 6), kCFCompareCaseInsensitive));
    EXPECT_EQ(1, CFStringCompareWithOptions(a.get(), b.get(), CFRangeMake(2, 5), 0));
}

// Prefix and suffix checks are case-sensitive and need the whole candidate to fit inside the
// string.
TEST(CFStringCompareTest, PrefixAndSuffix) {
    CFHolder<CFStringRef> s = Str("Info.plist"), empty = Str("");
    EXPECT_TRUE(CFStringHasPrefix(s.get(), CFSTR("Info")));
    EXPECT_FALSE(CFStringHasPrefix(s.get(), CFSTR("info")));
    EXPECT_TRUE(CFStringHasSuffix(s.get(), CFSTR(".plist")));
    EXPECT_FALSE(CFStringHasSuffix(s.get(), CFSTR("Info")));
    EXPECT_FALSE(CFStringHasSuffix(s.get(), CFSTR("xInfo.plist")));
    // An empty prefix reports false, not true.
    EXPECT_FALSE(CFStringHasPrefix(s.get(), empty.get()));
    EXPECT_FALSE(CFStringHasPrefix(empty.get(), s.get()));
}

// ---- creation and encodings ----------------------------------------------------------------

struct CreateCase {
    const char *bytes;
    CFStringEncoding encoding;
    CFIndex expectedLength; // -1: NULL
};

// Lengths count UTF-16 units, so the four-byte sequence gives 2; malformed UTF-8, whether
// truncated, overlong, an encoded surrogate, beyond U+10FFFF or a stray continuation byte, gives
// null instead of replacement characters.
const CreateCase kCreateCases[] = {
    {"hello", kCFStringEncodingUTF8, 5},
    {"hello", kCFStringEncodingASCII, 5},
    {"", kCFStringEncodingASCII, 0},
    {"h\xC3\xA9", kCFStringEncodingUTF8, 2},
    {"h\xC3\xA9", kCFStringEncodingASCII, -1}, // ASCII refuses bytes of 0x80 and above
    {"\x7F", kCFStringEncodingASCII, 1},
    {"\x80", kCFStringEncodingASCII, -1},
    {"\xF0\x9F\x98\x80", kCFStringEncodingUTF8, 2}, // one code point, two units
    {"\xE2\x82\xAC", kCFStringEncodingUTF8, 1},
    {"\xC3", kCFStringEncodingUTF8, -1},             // truncated
    {"a\xE2\x82", kCFStringEncodingUTF8, -1},        // truncated at the end
    {"\xC0\xAF", kCFStringEncodingUTF8, -1},         // overlong
    {"\xE0\x80\xAF", kCFStringEncodingUTF8, -1},     // overlong
    {"\xED\xA0\x80", kCFStringEncodingUTF8, -1},     // an encoded surrogate
    {"\xF4\x90\x80\x80", kCFStringEncodingUTF8, -1}, // past U+10FFFF
    {"\xFF", kCFStringEncodingUTF8, -1},
    {"\x80", kCFStringEncodingUTF8, -1},
    {"\xE9t\xE9", kCFStringEncodingUTF8, -1},
    {"\xE9t\xE9", kCFStringEncodingISOLatin1, 3},
    {"\xE9t\xE9", kCFStringEncodingWindowsLatin1, 3},
};

// A negative expected length means creation must fail; otherwise the string must exist and have
// that length.
TEST(CFStringCreateTest, CStringsAreRefusedWhenNotValidInTheEncoding) {
    for (const CreateCase &c : kCreateCases) {
        CFHolder<CFStringRef> s = Take(CFStringCreateWithCString(nullptr, c.bytes, c.encoding));
        if (c.expectedLength < 0) {
            EXPECT_EQ(nullptr, s.get()) << c.bytes << " in " << c.encoding;
        } else {
            ASSERT_NE(nullptr, s.get()) << c.bytes << " in " << c.encoding;
            EXPECT_EQ(c.expectedLength, CFStringGetLength(s.get())) << c.bytes;
        }
    }
}

TEST(CFStringCreateTest, Utf8ThenAsciiFallbackAndTheSystemCodePage) {
    // Text that is not UTF-8 falls back to ASCII only when it is ASCII, so both fail here,
    // while the system code page (1252 under wine) reads it.
    const char *latin = "caf\xE9";
    EXPECT_EQ(nullptr, Take(CFStringCreateWithCString(nullptr, latin, kCFStringEncodingUTF8)).get());
    EXPECT_EQ(nullptr, Take(CFStringCreateWithCString(nullptr, latin, kCFStringEncodingASCII)).get());
    CFHolder<CFStringRef> system = Take(CFStringCreateWithCString(nullptr, latin, CFStringGetSystemEncoding()));
    ASSERT_NE(nullptr, system.get());
    // Index 3 is the fourth character, the one decoded from byte 0xE9.
    EXPECT_EQ(0x00E9, CFStringGetCharacterAtIndex(system.get(), 3));
    EXPECT_EQ(static_cast<CFStringEncoding>(kCFStringEncodingWindowsLatin1), CFStringGetSystemEncoding());
    // In Windows Latin 1, byte 0x80 decodes to U+20AC.
    CFHolder<CFStringRef> euro = Take(CFStringCreateWithCString(nullptr, "\x80", kCFStringEncodingWindowsLatin1));
    ASSERT_NE(nullptr, euro.get());
    EXPECT_EQ(0x20AC, CFStringGetCharacterAtIndex(euro.get(), 0));
}

// Maps Foundation encoding numbers to these encoding constants and back: 4 is UTF-8, 1 ASCII and
// 12 Windows Latin 1, while an unknown number gives kCFStringEncodingInvalidId.
TEST(CFStringCreateTest, FoundationEncodingNumbers) {
    EXPECT_EQ(static_cast<CFStringEncoding>(kCFStringEncodingUTF8), CFStringConvertNSStringEncodingToEncoding(4));
    EXPECT_EQ(static_cast<CFStringEncoding>(kCFStringEncodingASCII), CFStringConvertNSStringEncodingToEncoding(1));
    EXPECT_EQ(static_cast<CFStringEncoding>(kCFStringEncodingWindowsLatin1),
              CFStringConvertNSStringEncodingToEncoding(12));
    EXPECT_EQ(4u, CFStringConvertEncodingToNSStringEncoding(kCFStringEncodingUTF8));
    EXPECT_EQ(1u, CFStringConvertEncodingToNSStringEncoding(kCFStringEncodingASCII));
    EXPECT_EQ(kCFStringEncodingInvalidId, CFStringConvertNSStringEncodingToEncoding(9999));
}

TEST(CFStringCreateTest, BytesCharactersAndExternalRepresentations) {
    // A big-endian byte-order mark followed by two 16-bit units, 'h' and 0x20AC.
    const UInt8 be[] = {0xFE, 0xFF, 0x00, 'h', 0x20, 0xAC};
    // With the external flag, the mark selects the byte order and is dropped from the text.
    CFHolder<CFStringRef> fromBom = Take(CFStringCreateWithBytes(nullptr, be, 6, kCFStringEncodingUnicode, true));
    ASSERT_NE(nullptr, fromBom.get());
    EXPECT_EQ("h\xE2\x82\xAC", Text(fromBom.get()));
    // Five bytes leave half a unit, so creation fails.
    EXPECT_EQ(nullptr, Take(CFStringCreateWithBytes(nullptr, be, 5, kCFStringEncodingUnicode, true)).get());
    const UInt8 le[] = {'h', 0, 'i', 0};
    EXPECT_EQ("hi", Text(Take(CFStringCreateWithBytes(nullptr, le, 4, kCFStringEncodingUTF16LE, false)).get()));
    const UInt8 bomUtf8[] = {0xEF, 0xBB, 0xBF, 'o', 'k'};
    // With the flag a leading UTF-8 byte-order mark is stripped; without it the mark stays as a
    // character, so "ok" has length 3.
    EXPECT_EQ("ok", Text(Take(CFStringCreateWithBytes(nullptr, bomUtf8, 5, kCFStringEncodingUTF8, true)).get()));
    EXPECT_EQ(
        3, CFStringGetLength(Take(CFStringCreateWithBytes(nullptr, bomUtf8, 5, kCFStringEncodingUTF8, false)).get()));

    CFHolder<CFStringRef> s = Str("n\xC3\xA4me");
    // Four characters, one of them two bytes in UTF-8, make a representation of 5 bytes.
    CFHolder<CFDataRef> utf8 = Take(CFStringCreateExternalRepresentation(nullptr, s.get(), kCFStringEncodingUTF8, 0));
    ASSERT_NE(nullptr, utf8.get());
    EXPECT_EQ(5, CFDataGetLength(utf8.get()));
    CFHolder<CFStringRef> back =
        Take(CFStringCreateFromExternalRepresentation(nullptr, utf8.get(), kCFStringEncodingUTF8));
    EXPECT_TRUE(CFEqual(s.get(), back.get()));
    // Loss byte 0 forbids substitution, so the one unencodable character makes the whole
    // conversion fail; with '?' it takes that character's place.
    EXPECT_EQ(nullptr, Take(CFStringCreateExternalRepresentation(nullptr, s.get(), kCFStringEncodingASCII, 0)).get());
    CFHolder<CFDataRef> lossy =
        Take(CFStringCreateExternalRepresentation(nullptr, s.get(), kCFStringEncodingASCII, '?'));
    ASSERT_NE(nullptr, lossy.get());
    EXPECT_EQ(0, memcmp("n?me", CFDataGetBytePtr(lossy.get()), 4));
    CFHolder<CFDataRef> utf16 =
        Take(CFStringCreateExternalRepresentation(nullptr, s.get(), kCFStringEncodingUnicode, 0));
    ASSERT_EQ(10, CFDataGetLength(utf16.get())); // byte-order mark and four units
    EXPECT_TRUE(CFEqual(
        s.get(), Take(CFStringCreateFromExternalRepresentation(nullptr, utf16.get(), kCFStringEncodingUnicode)).get()));

    const UniChar units[] = {'a', 0x00E9, 'b'};
    CFHolder<CFStringRef> chars = Take(CFStringCreateWithCharacters(nullptr, units, 3));
    EXPECT_EQ(
        "a\xC3\xA9"
        "b",
        Text(chars.get()));
    // kCFAllocatorNull means the string borrows the units and never frees them, so the pointer it
    // reports is the caller's array, which must outlive the string.
    CFHolder<CFStringRef> noCopy = Take(CFStringCreateWithCharactersNoCopy(nullptr, units, 3, kCFAllocatorNull));
    EXPECT_EQ(units, CFStringGetCharactersPtr(noCopy.get()));
    EXPECT_TRUE(CFEqual(chars.get(), noCopy.get()));
    // Equal strings hash the same whatever their storage.
    EXPECT_EQ(CFHash(chars.get()), CFHash(noCopy.get()));

    // No-copy bytes handed over are freed by the default allocator.
    char *owned = static_cast<char *>(malloc(3));
    memcpy(owned, "xyz", 3);
    // The test never frees owned itself, so the holder's release is the only free of that block.
    CFHolder<CFStringRef> taken = Take(CFStringCreateWithBytesNoCopy(
        nullptr, reinterpret_cast<UInt8 *>(owned), 3, kCFStringEncodingUTF8, false, kCFAllocatorDefault));
    EXPECT_EQ("xyz", Text(taken.get()));
}

TEST(CFStringReadTest, CStringsBytesAndSizes) {
    CFHolder<CFStringRef> s =
        Str("a\xE2\x82\xAC"
            "b"); // a€b
    char buffer[16];
    // "a€b" is 5 UTF-8 bytes, so 6 bytes fit it with the terminator; at 5 the call fails rather
    // than truncating.
    EXPECT_TRUE(CFStringGetCString(s.get(), buffer, 6, kCFStringEncodingUTF8));
    EXPECT_STREQ(
        "a\xE2\x82\xAC"
        "b",
        buffer);
    EXPECT_FALSE(CFStringGetCString(s.get(), buffer, 5, kCFStringEncodingUTF8)); // no room for the zero
    // ASCII cannot hold the euro sign, so the call fails; Windows Latin 1 stores it as byte 0x80.
    EXPECT_FALSE(CFStringGetCString(s.get(), buffer, sizeof buffer, kCFStringEncodingASCII));
    EXPECT_TRUE(CFStringGetCString(s.get(), buffer, sizeof buffer, kCFStringEncodingWindowsLatin1));
    EXPECT_STREQ(
        "a\x80"
        "b",
        buffer);

    UInt8 bytes[8];
    CFIndex used = -1;
    // With loss byte '?', all three characters convert and the euro sign becomes '?', giving 3
    // bytes.
    EXPECT_EQ(3, CFStringGetBytes(s.get(), CFRangeMake(0, 3), kCFStringEncodingASCII, '?', false, bytes, 8, &used));
    EXPECT_EQ(3, used);
    EXPECT_EQ(0, memcmp("a?b", bytes, 3));
    // With loss byte 0, conversion stops before the first unencodable character: one character,
    // one byte.
    EXPECT_EQ(1, CFStringGetBytes(s.get(), CFRangeMake(0, 3), kCFStringEncodingASCII, 0, false, bytes, 8, &used));
    EXPECT_EQ(1, used);
    // A 4-byte buffer holds 'a' (1 byte) and the euro sign (3 bytes); 'b' would make 5, so 2
    // characters are converted.
    EXPECT_EQ(2, CFStringGetBytes(s.get(), CFRangeMake(0, 3), kCFStringEncodingUTF8, 0, false, bytes, 4, &used));
    EXPECT_EQ(4, used); // the third character does not fit
    // A null buffer only measures: all 3 characters would need 5 bytes.
    EXPECT_EQ(3, CFStringGetBytes(s.get(), CFRangeMake(0, 3), kCFStringEncodingUTF8, 0, false, nullptr, 0, &used));
    EXPECT_EQ(5, used);
    // Range (2,2) runs past the 3-character string, so nothing is converted.
    EXPECT_EQ(0, CFStringGetBytes(s.get(), CFRangeMake(2, 2), kCFStringEncodingUTF8, 0, false, bytes, 8, &used));

    // The bound is 3 bytes per unit for UTF-8, 1 for ASCII and 2 for UTF-16.
    EXPECT_EQ(30, CFStringGetMaximumSizeForEncoding(10, kCFStringEncodingUTF8));
    EXPECT_EQ(10, CFStringGetMaximumSizeForEncoding(10, kCFStringEncodingASCII));
    EXPECT_EQ(20, CFStringGetMaximumSizeForEncoding(10, kCFStringEncodingUnicode));
    // 0x7FFFFFFF * 3 exceeds the 32-bit range, so the function reports kCFNotFound instead of a
    // wrapped size.
    EXPECT_EQ(kCFNotFound, CFStringGetMaximumSizeForEncoding(0x7FFFFFFF, kCFStringEncodingUTF8));

    // Six characters at 3 bytes each plus a terminator: 6 * 3 + 1 = 19.
    EXPECT_EQ(19, CFStringGetMaximumSizeOfFileSystemRepresentation(Str("C:\\dir").get()));
    char path[32];
    CFHolder<CFStringRef> dir = Str("C:\\d\xC3\xA9");
    EXPECT_TRUE(CFStringGetFileSystemRepresentation(dir.get(), path, sizeof path));
    EXPECT_STREQ("C:\\d\xC3\xA9", path);
    // The path needs 6 UTF-8 bytes and a terminator, so a 5-byte buffer fails.
    EXPECT_FALSE(CFStringGetFileSystemRepresentation(dir.get(), path, 5));

    EXPECT_EQ(static_cast<CFStringEncoding>(kCFStringEncodingASCII), CFStringGetFastestEncoding(Str("abc").get()));
    // For a non-ASCII string the fastest encoding is UTF-16, while the smallest is the system
    // encoding, which can hold the euro sign.
    EXPECT_EQ(static_cast<CFStringEncoding>(kCFStringEncodingUnicode), CFStringGetFastestEncoding(s.get()));
    EXPECT_EQ(static_cast<CFStringEncoding>(kCFStringEncodingASCII), CFStringGetSmallestEncoding(Str("abc").get()));
    EXPECT_EQ(CFStringGetSystemEncoding(), CFStringGetSmallestEncoding(s.get()));
}

TEST(CFStringReadTest, CharactersSubstringsAndCopies) {
    CFHolder<CFStringRef> s = Str("hello");
    EXPECT_EQ('e', CFStringGetCharacterAtIndex(s.get(), 1));
    // Indexes outside 0 to length - 1 return 0 instead of failing.
    EXPECT_EQ(0, CFStringGetCharacterAtIndex(s.get(), 5));
    EXPECT_EQ(0, CFStringGetCharacterAtIndex(s.get(), -1));
    UniChar units[5] = {0};
    CFStringGetCharacters(s.get(), CFRangeMake(1, 3), units);
    EXPECT_EQ('e', units[0]);
    EXPECT_EQ('l', units[2]);
    // A plainly created string exposes its UTF-16 storage directly.
    EXPECT_NE(nullptr, CFStringGetCharactersPtr(s.get()));
    EXPECT_EQ("ell", Text(Take(CFStringCreateWithSubstring(nullptr, s.get(), CFRangeMake(1, 3))).get()));
    // Range (3,3) ends at 6, past length 5, so there is no substring; a negative start is refused
    // too.
    EXPECT_EQ(nullptr, Take(CFStringCreateWithSubstring(nullptr, s.get(), CFRangeMake(3, 3))).get());
    EXPECT_EQ(nullptr, Take(CFStringCreateWithSubstring(nullptr, s.get(), CFRangeMake(-1, 2))).get());

    // An immutable copy of an immutable string is the string itself; of a mutable one a new string.
    CFHolder<CFStringRef> copy = Take(CFStringCreateCopy(nullptr, s.get()));
    // The copy is the same object, only retained again.
    EXPECT_EQ(s.get(), copy.get());
    CFHolder<CFMutableStringRef> m = Take(CFStringCreateMutableCopy(nullptr, 0, s.get()));
    EXPECT_TRUE(__CFStringIsMutable(m.get()));
    EXPECT_FALSE(__CFStringIsMutable(s.get()));
    CFHolder<CFStringRef> frozen = Take(CFStringCreateCopy(nullptr, m.get()));
    // Copying a mutable string gives a separate immutable object, so later appends to m do not
    // show in frozen.
    EXPECT_NE(static_cast<CFStringRef>(m.get()), frozen.get());
    CFStringAppend(m.get(), CFSTR("!"));
    EXPECT_EQ("hello", Text(frozen.get()));
    EXPECT_FALSE(__CFStringIsMutable(frozen.get()));

    // Constant ASCII strings expose a C string pointer for both ASCII and UTF-8.
    EXPECT_NE(nullptr, CFStringGetCStringPtr(CFSTR("plain"), kCFStringEncodingASCII));
    EXPECT_STREQ("plain", CFStringGetCStringPtr(CFSTR("plain"), kCFStringEncodingUTF8));
}

TEST(CFStringReadTest, SeparatingAndCombining) {
    // Adjacent separators give an empty element, so "a,b,,c" yields 4 parts, and combining with
    // ";" rebuilds the same shape.
    CFHolder<CFArrayRef> parts = Take(CFStringCreateArrayBySeparatingStrings(nullptr, Str("a,b,,c").get(), CFSTR(",")));
    ASSERT_EQ(4, CFArrayGetCount(parts.get()));
    EXPECT_EQ("", Text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(parts.get(), 2))));
    EXPECT_EQ("c", Text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(parts.get(), 3))));
    EXPECT_EQ("a;b;;c", Text(Take(CFStringCreateByCombiningStrings(nullptr, parts.get(), CFSTR(";"))).get()));
    // An empty string yields one empty element, not an empty array.
    CFHolder<CFArrayRef> one = Take(CFStringCreateArrayBySeparatingStrings(nullptr, Str("").get(), CFSTR(",")));
    EXPECT_EQ(1, CFArrayGetCount(one.get()));
    CFHolder<CFArrayRef> path =
        Take(CFStringCreateArrayBySeparatingStrings(nullptr, Str("C:\\a\\\\b\\").get(), CFSTR("\\")));
    EXPECT_EQ(5, CFArrayGetCount(path.get()));
    CFHolder<CFArrayRef> multi =
        Take(CFStringCreateArrayBySeparatingStrings(nullptr, Str("1<>2<>3").get(), CFSTR("<>")));
    EXPECT_EQ("1,2,3", Text(Take(CFStringCreateByCombiningStrings(nullptr, multi.get(), CFSTR(","))).get()));
}

// ---- formatting ----------------------------------------------------------------------------

CFStringRef Format(CFStringRef format, ...) {
    // Forwards its variable arguments to the va_list form with no format options; the caller owns
    // the result and must release it, and it is null when formatting fails.
    va_list arguments;
    va_start(arguments, format);
    CFStringRef s = CFStringCreateWithFormatAndArguments(nullptr, nullptr, format, arguments);
    va_end(arguments);
    return s;
}

TEST(CFStringFormatTest, Conversions) {
    // Each case is formatted while the array is built; the loop below then compares and releases
    // them.
    struct Case {
        const char *expected;
        CFStringRef made;
    };
    CFHolder<CFNumberRef> five;
    int fiveValue = 5;
    five.reset(CFNumberCreate(nullptr, kCFNumberIntType, &fiveValue));
    // Zero-terminated UTF-16 text for the %S conversion.
    const UniChar wide[] = {'w', 0x00E9, 0};
    // Worked values: %hhi truncates 300 to 300 - 256 = 44; %hi truncates 70000 to 70000 - 65536 =
    // 4464; 15 in octal is 17; %*d and %.*f take width or precision from the argument list; an
    // unknown %y and a trailing % are copied as text; %I64d and %I32d take 64- and 32-bit
    // arguments.
    const Case cases[] = {
        {"42", Format(CFSTR("%d"), 42)},
        {"-7", Format(CFSTR("%i"), -7)},
        {"4000000000", Format(CFSTR("%u"), 4000000000u)},
        {"ff FF 17", Format(CFSTR("%x %X %o"), 255, 255, 15)},
        {"00042|42  |  42", Format(CFSTR("%05d|%-4d|%4d"), 42, 42, 42)},
        {"+3", Format(CFSTR("%+d"), 3)},
        {"44 -1", Format(CFSTR("%hhi %hhi"), 300, -1)},
        {"4464", Format(CFSTR("%hi"), 70000)},
        {"123456789", Format(CFSTR("%ld"), 123456789L)},
        {"5000000000 -5000000000", Format(CFSTR("%lld %lli"), 5000000000LL, -5000000000LL)},
        {"18446744073709551615", Format(CFSTR("%llu"), 18446744073709551615ULL)},
        {"h\xC3\xA9", Format(CFSTR("%s"), "h\xC3\xA9")},
        {"caf\xC3\xA9", Format(CFSTR("%s"), "caf\xE9")}, // not UTF-8: the system code page
        {"(null)", Format(CFSTR("%s"), static_cast<const char *>(nullptr))},
        {"   ab|ab   |a", Format(CFSTR("%5s|%-5s|%.1s"), "ab", "ab", "ab")},
        {"1.500000", Format(CFSTR("%f"), 1.5)},
        {"2.000", Format(CFSTR("%.3f"), static_cast<double>(2.0f))},
        {"3.14159265", Format(CFSTR("%.8lf"), 3.14159265358979)},
        {"1e+06 1.5E-07", Format(CFSTR("%g %.1E"), 1e6, 1.5e-7)},
        {"100%", Format(CFSTR("%d%%"), 100)},
        {"x=abc", Format(CFSTR("x=%@"), CFSTR("abc"))},
        {"5", Format(CFSTR("%@"), five.get())},
        {"(null)", Format(CFSTR("%@"), static_cast<CFTypeRef>(nullptr))},
        {"{1280, 720}", Format(CFSTR("{%d, %d}"), 1280, 720)},
        {"\xE2\x82\xAC w\xC3\xA9", Format(CFSTR("%C %S"), 0x20AC, wide)},
        {"   42", Format(CFSTR("%*d"), 5, 42)},
        {"3.1", Format(CFSTR("%.*f"), 1, 3.14159)},
        {"%y", Format(CFSTR("%y"))},
        {"end %", Format(CFSTR("end %"))},
        {"caf\xC3\xA9 9", Format(Str("caf\xC3\xA9 %d").get(), 9)},
        {"-5000000000 7", Format(CFSTR("%I64d %I32d"), -5000000000LL, 7)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.expected, Text(c.made));
        // Cases that formatted to null are skipped, so only real strings are released.
        if (c.made) CFRelease(c.made);
    }
    CFHolder<CFStringRef> created = Take(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%d-%s"), 7, "x"));
    EXPECT_EQ("7-x", Text(created.get()));
    // A null format gives null.
    EXPECT_EQ(nullptr, CFStringCreateWithFormat(nullptr, nullptr, nullptr, 1));
    // A field too wide to be meant gives no string rather than exhausting memory.
    EXPECT_EQ(nullptr, Take(Format(CFSTR("%2000000000d"), 1)).get());
    // A precision taken from the argument list is bounded in the same way as a literal width.
    EXPECT_EQ(nullptr, Take(Format(CFSTR("%.*f"), 100000000, 1.0)).get());
}

TEST(CFStringFormatTest, AppendFormatAndDescriptions) {
    CFHolder<CFMutableStringRef> m = MutableStr("n=");
    // Appends to the existing text instead of replacing it.
    CFStringAppendFormat(m.get(), nullptr, CFSTR("%d,%@"), 3, CFSTR("z"));
    EXPECT_EQ("n=3,z", Text(m.get()));

    const void *values[] = {CFSTR("a"), kCFBooleanTrue};
    CFHolder<CFArrayRef> array = Take(CFArrayCreate(nullptr, values, 2, &kCFTypeArrayCallBacks));
    // An array's description lists each element on its own line, indented four spaces inside
    // parentheses, with the boolean printed as true.
    EXPECT_EQ("(\n    a,\n    true\n)", Text(Take(Format(CFSTR("%@"), array.get())).get()));
}

// ---- searching -----------------------------------------------------------------------------

TEST(CFStringFindTest, FindWithOptions) {
    // "hello" sits at 0 and 12, "world" at 6, and the text is 17 characters long.
    CFHolder<CFStringRef> s = Str("hello world hello");
    struct Case {
        const char *find;
        CFRange range;
        CFStringCompareFlags options;
        CFIndex location; // kCFNotFound: not found
    };
    // "lo" occurs at 3 and 15 and backwards finds the last; anchored alone needs a match at the
    // range start, and anchored with backwards a match ending at the range end, so "llo" is found
    // at 14 but "hel" is not; range {1,15} stops at 16, one short of the second "hello", which
    // ends at 17.
    const Case cases[] = {
        {"lo", {0, 17}, 0, 3},
        {"lo", {0, 17}, kCFCompareBackwards, 15},
        {"he", {0, 17}, kCFCompareAnchored, 0},
        {"lo", {0, 17}, kCFCompareAnchored, kCFNotFound},
        {"llo", {0, 17}, kCFCompareAnchored | kCFCompareBackwards, 14},
        {"hel", {0, 17}, kCFCompareAnchored | kCFCompareBackwards, kCFNotFound},
        {"WORLD", {0, 17}, kCFCompareCaseInsensitive, 6},
        {"WORLD", {0, 17}, 0, kCFNotFound},
        {"hello", {4, 13}, 0, 12},
        {"hello", {1, 15}, 0, kCFNotFound}, // the second one ends past the range
        {"hello world hello!", {0, 17}, 0, kCFNotFound},
        {"", {0, 17}, 0, kCFNotFound},
    };
    for (const Case &c : cases) {
        // The sentinel stays unless the call writes a result; it is checked only when a match is
        // reported.
        CFRange found = {-5, -5};
        Boolean ok = CFStringFindWithOptions(s.get(), Str(c.find).get(), c.range, c.options, &found);
        if (c.location == kCFNotFound) {
            EXPECT_FALSE(ok) << c.find << " " << c.options;
        } else {
            EXPECT_TRUE(ok) << c.find << " " << c.options;
            EXPECT_EQ(c.location, found.location) << c.find << " " << c.options;
            // The reported length equals the length of the searched text.
            EXPECT_EQ(static_cast<CFIndex>(strlen(c.find)), found.length);
        }
    }
    // Range (10,8) ends at 18, past the 17 characters, so the search fails; a null result pointer
    // is accepted.
    EXPECT_FALSE(CFStringFindWithOptions(s.get(), CFSTR("h"), CFRangeMake(10, 8), 0, nullptr));
    // CFStringFind reports a miss as location kCFNotFound with length 0.
    CFRange none = CFStringFind(s.get(), CFSTR("xyz"), 0);
    EXPECT_EQ(kCFNotFound, none.location);
    EXPECT_EQ(0, none.length);
    EXPECT_EQ(6, CFStringFind(s.get(), CFSTR("world"), 0).location);
}

TEST(CFStringFindTest, FindAndReplace) {
    struct Case {
        const char *text;
        const char *find;
        const char *replacement;
        CFRange range; // location -1: the whole string
        CFStringCompareFlags options;
        const char *expected;
        CFIndex count;
    };
    // Range (2,3) of "a.b.c" is "b.c", so only the second dot is replaced; matches do not overlap,
    // so "aaa" holds one "aa", at 0 forward and at 1 backwards; replacements are not searched
    // again, so "xx" with x to xx becomes "xxxx" after 2 replacements.
    const Case cases[] = {
        {"a.b.c", ".", "--", {-1, 0}, 0, "a--b--c", 2},
        {"a.b.c", ".", "--", {2, 3}, 0, "a.b--c", 1},
        {"aaa", "aa", "x", {-1, 0}, 0, "xa", 1},
        {"aaa", "aa", "x", {-1, 0}, kCFCompareBackwards, "ax", 1},
        {"Hello HELLO", "hello", "hi", {-1, 0}, kCFCompareCaseInsensitive, "hi hi", 2},
        {"abab", "ab", "x", {-1, 0}, kCFCompareAnchored, "xab", 1},
        {"abab", "ab", "x", {-1, 0}, kCFCompareAnchored | kCFCompareBackwards, "abx", 1},
        {"abc", "z", "y", {-1, 0}, 0, "abc", 0},
        {"C:\\base\\file", "C:\\base", "", {-1, 0}, 0, "\\file", 1},
        {"xx", "x", "xx", {-1, 0}, 0, "xxxx", 2},
    };
    for (const Case &c : cases) {
        CFHolder<CFMutableStringRef> m = MutableStr(c.text);
        // A negative location in the table means the whole string, resolved here from the current
        // length.
        CFRange range = c.range.location < 0 ? CFRangeMake(0, CFStringGetLength(m.get())) : c.range;
        EXPECT_EQ(c.count,
                  CFStringFindAndReplace(m.get(), Str(c.find).get(), Str(c.replacement).get(), range, c.options))
            << c.text;
        EXPECT_EQ(c.expected, Text(m.get())) << c.text;
    }
    CFHolder<CFStringRef> immutable = Str("a.b");
    // An immutable string reports 0 replacements and stays unchanged.
    EXPECT_EQ(0, CFStringFindAndReplace(const_cast<CFMutableStringRef>(immutable.get()), CFSTR("."), CFSTR("-"),
                                        CFRangeMake(0, 3), 0));
    EXPECT_EQ("a.b", Text(immutable.get()));
}

TEST(CFStringFindTest, LineAndParagraphBounds) {
    // Indices: "one" 0 to 2, LF 3, "two" 4 to 6, CR 7, LF 8, "three" 9 to 13; length 14.
    CFHolder<CFStringRef> s = Str("one\ntwo\r\nthree");
    struct Case {
        CFRange range;
        CFIndex begin, end, contentsEnd;
    };
    // End falls after a line's terminator and contentsEnd before it, so the CR LF line gives end 9
    // and contentsEnd 7; a range spanning two lines, like (2,4), widens to both, 0 to 9; the last
    // line has no terminator, so both ends are 14.
    const Case cases[] = {
        {{0, 0}, 0, 4, 3}, {{2, 1}, 0, 4, 3}, {{3, 1}, 0, 4, 3},    {{5, 0}, 4, 9, 7},   {{7, 1}, 4, 9, 7},
        {{8, 1}, 4, 9, 7}, {{2, 4}, 0, 9, 7}, {{12, 1}, 9, 14, 14}, {{9, 5}, 9, 14, 14}, {{0, 14}, 0, 14, 14},
    };
    for (const Case &c : cases) {
        CFIndex begin = -1, end = -1, contentsEnd = -1;
        CFStringGetLineBounds(s.get(), c.range, &begin, &end, &contentsEnd);
        EXPECT_EQ(c.begin, begin) << c.range.location << "," << c.range.length;
        EXPECT_EQ(c.end, end) << c.range.location << "," << c.range.length;
        EXPECT_EQ(c.contentsEnd, contentsEnd) << c.range.location << "," << c.range.length;
    }
    // A line separator ends a line but not a paragraph.
    CFHolder<CFStringRef> ls =
        Str("a\xE2\x80\xA8"
            "b\nc");
    // Indices in ls: "a" 0, the line separator 1, "b" 2, LF 3, "c" 4.
    CFIndex begin = -1, end = -1, contentsEnd = -1;
    // The line holding index 2 starts just after the separator, at 2, and ends after the LF, at 4.
    CFStringGetLineBounds(ls.get(), CFRangeMake(2, 0), &begin, &end, &contentsEnd);
    EXPECT_EQ(2, begin);
    EXPECT_EQ(4, end);
    // The paragraph ignores the line separator, so it starts at 0; contentsEnd 3 stops before the
    // LF.
    CFStringGetParagraphBounds(ls.get(), CFRangeMake(2, 0), &begin, &end, &contentsEnd);
    EXPECT_EQ(0, begin);
    EXPECT_EQ(4, end);
    EXPECT_EQ(3, contentsEnd);
    begin = -1;
    // Null pointers for end and contentsEnd are accepted.
    CFStringGetLineBounds(ls.get(), CFRangeMake(2, 9), &begin, nullptr, nullptr); // outside: untouched
    EXPECT_EQ(-1, begin);
}

TEST(CFStringFindTest, CharacterSetsAndComposedCharacters) {
    // The predefined whitespace set is one shared object, returned again on the next call; it
    // holds spaces such as tab, no-break space and ideographic space, but not line breaks, the
    // line separator or 0.
    CFCharacterSetRef white = CFCharacterSetGetPredefined(kCFCharacterSetWhitespace);
    ASSERT_NE(nullptr, white);
    EXPECT_EQ(white, CFCharacterSetGetPredefined(kCFCharacterSetWhitespace));
    EXPECT_EQ(CFCharacterSetGetTypeID(), CFGetTypeID(white));
    for (UniChar c : {UniChar(' '), UniChar('\t'), UniChar(0xA0), UniChar(0x2003), UniChar(0x3000)}) {
        EXPECT_TRUE(CFCharacterSetIsCharacterMember(white, c)) << c;
    }
    for (UniChar c : {UniChar('\n'), UniChar('\r'), UniChar('a'), UniChar(0x2028), UniChar(0)}) {
        EXPECT_FALSE(CFCharacterSetIsCharacterMember(white, c)) << c;
    }
    // 999 is not a predefined set here, so the result is null.
    EXPECT_EQ(nullptr, CFCharacterSetGetPredefined(999));

    CFRange found = {0, 0};
    CFHolder<CFStringRef> s = Str("a b\tc");
    // In "a b\tc" the space is at 1 and the tab at 3; forward finds the first, backwards the last.
    EXPECT_TRUE(CFStringFindCharacterFromSet(s.get(), white, CFRangeMake(0, 5), 0, &found));
    EXPECT_EQ(1, found.location);
    EXPECT_EQ(1, found.length);
    EXPECT_TRUE(CFStringFindCharacterFromSet(s.get(), white, CFRangeMake(0, 5), kCFCompareBackwards, &found));
    EXPECT_EQ(3, found.location);
    // Anchored needs the range's first character to match, and 'a' is not whitespace.
    EXPECT_FALSE(CFStringFindCharacterFromSet(s.get(), white, CFRangeMake(0, 5), kCFCompareAnchored, &found));
    EXPECT_TRUE(CFStringFindCharacterFromSet(Str("ab ").get(), white, CFRangeMake(0, 3), 0, &found));
    EXPECT_EQ(2, found.location);
    EXPECT_FALSE(CFStringFindCharacterFromSet(Str("abc").get(), white, CFRangeMake(0, 3), 0, &found));

    CFHolder<CFStringRef> composed = Str("e\xCC\x81x\xF0\x9F\x98\x80\r\n"); // e + acute, x, U+1F600, CR LF
    // Index 1, the combining accent, belongs to the sequence that starts at the 'e', so the range
    // is (0,2).
    CFRange r = CFStringGetRangeOfComposedCharactersAtIndex(composed.get(), 1);
    EXPECT_EQ(0, r.location);
    EXPECT_EQ(2, r.length);
    r = CFStringGetRangeOfComposedCharactersAtIndex(composed.get(), 2);
    EXPECT_EQ(2, r.location);
    EXPECT_EQ(1, r.length);
    // Index 4 is the second half of the surrogate pair that starts at 3, so the range is (3,2).
    r = CFStringGetRangeOfComposedCharactersAtIndex(composed.get(), 4);
    EXPECT_EQ(3, r.location);
    EXPECT_EQ(2, r.length);
    // CR and LF at 5 and 6 count as one composed character.
    r = CFStringGetRangeOfComposedCharactersAtIndex(composed.get(), 5);
    EXPECT_EQ(5, r.location);
    EXPECT_EQ(2, r.length);
}

// ---- changing ------------------------------------------------------------------------------

TEST(CFStringMutateTest, AppendInsertDeleteReplace) {
    // Worked through: "hello world" minus (5,6) drops " world", and replacing (1,4), "ello", with
    // "ELP" gives "hELP".
    CFHolder<CFMutableStringRef> m = Take(CFStringCreateMutable(nullptr, 0));
    EXPECT_EQ(0, CFStringGetLength(m.get()));
    CFStringAppend(m.get(), CFSTR("world"));
    CFStringInsert(m.get(), 0, CFSTR("hello "));
    EXPECT_EQ("hello world", Text(m.get()));
    CFStringDelete(m.get(), CFRangeMake(5, 6));
    EXPECT_EQ("hello", Text(m.get()));
    CFStringReplace(m.get(), CFRangeMake(1, 4), CFSTR("ELP"));
    EXPECT_EQ("hELP", Text(m.get()));
    // Appending a string to itself must read the source before growing it, so the text doubles.
    CFStringAppend(m.get(), m.get()); // itself
    EXPECT_EQ("hELPhELP", Text(m.get()));
    CFStringReplaceAll(m.get(), CFSTR("x"));
    EXPECT_EQ("x", Text(m.get()));
    const UniChar units[] = {'y', 'z'};
    CFStringAppendCharacters(m.get(), units, 2);
    CFStringAppendCString(m.get(), "\xC3\xA9", kCFStringEncodingUTF8);
    EXPECT_EQ("xyz\xC3\xA9", Text(m.get()));
    // Ranges outside the string change nothing.
    CFStringDelete(m.get(), CFRangeMake(3, 5));
    CFStringInsert(m.get(), 9, CFSTR("q"));
    CFStringReplace(m.get(), CFRangeMake(-1, 1), CFSTR("q"));
    EXPECT_EQ("xyz\xC3\xA9", Text(m.get()));
    // Long texts grow the storage.
    for (int i = 0; i < 2000; i++) CFStringAppend(m.get(), CFSTR("0123456789"));
    // 4 units plus 2000 * 10 appended units gives 20004.
    EXPECT_EQ(20004, CFStringGetLength(m.get()));
    // Immutable strings stay as they are.
    CFHolder<CFStringRef> s = Str("fixed");
    CFStringAppend(const_cast<CFMutableStringRef>(s.get()), CFSTR("!"));
    EXPECT_EQ("fixed", Text(s.get()));
}

TEST(CFStringMutateTest, PadCaseAndNormalise) {
    CFHolder<CFMutableStringRef> m = MutableStr("ab");
    // Pads to length 5 with pad characters starting at index 1 of "xy": y, x, y; padding to a
    // shorter length with a null pad then truncates to "a".
    CFStringPad(m.get(), CFSTR("xy"), 5, 1);
    EXPECT_EQ("abyxy", Text(m.get()));
    CFStringPad(m.get(), nullptr, 1, 0);
    EXPECT_EQ("a", Text(m.get()));

    m = MutableStr("h\xC3\xA9llo W\xC3\x96rld");
    // Case mapping covers accented letters as well as ASCII.
    CFStringUppercase(m.get(), nullptr);
    EXPECT_EQ("H\xC3\x89LLO W\xC3\x96RLD", Text(m.get()));
    CFStringLowercase(m.get(), nullptr);
    EXPECT_EQ("h\xC3\xA9llo w\xC3\xB6rld", Text(m.get()));
    m = MutableStr("hello wORLD o'neil 2nd-try");
    // An apostrophe does not start a new word, so "o'neil" becomes "O'neil"; a hyphen does, so
    // "try" becomes "Try"; "2nd" starts with a digit and its 'n' stays lower case.
    CFStringCapitalize(m.get(), nullptr);
    EXPECT_EQ("Hello World O'neil 2nd-Try", Text(m.get()));

    m = MutableStr("e\xCC\x81");
    // Form C joins e and the combining acute into one precomposed character; form D splits them
    // again.
    CFStringNormalize(m.get(), kCFStringNormalizationFormC);
    EXPECT_EQ("\xC3\xA9", Text(m.get()));
    CFStringNormalize(m.get(), kCFStringNormalizationFormD);
    EXPECT_EQ("e\xCC\x81", Text(m.get()));
    m = MutableStr("\xEF\xAC\x81"); // the ligature fi
    // The compatibility form KC maps the ligature to the two letters.
    CFStringNormalize(m.get(), kCFStringNormalizationFormKC);
    EXPECT_EQ("fi", Text(m.get()));
}

TEST(CFStringValueTest, IntAndDoubleValues) {
    struct IntCase {
        const char *text;
        SInt32 value;
    };
    // Leading whitespace is skipped, trailing non-digits are ignored, a sign must touch its
    // digits, and values beyond the 32-bit range clamp to INT32_MAX or INT32_MIN rather than
    // wrapping.
    const IntCase ints[] = {
        {"42", 42},
        {"  42abc", 42},
        {"-17", -17},
        {"+5", 5},
        {"abc", 0},
        {"", 0},
        {"- 5", 0},
        {"\t\n12", 12},
        {"2147483647", INT32_MAX},
        {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN},
        {"5000000000", INT32_MAX},
    };
    for (const IntCase &c : ints) EXPECT_EQ(c.value, CFStringGetIntValue(Str(c.text).get())) << c.text;
    // Null gives 0.
    EXPECT_EQ(0, CFStringGetIntValue(nullptr));

    struct DoubleCase {
        const char *text;
        double value;
    };
    // Doubles parse the longest valid prefix: "1.5.5" stops at the second dot, " -1e3x" reads
    // -1000, and "--1" holds no number, so it gives 0.
    const DoubleCase doubles[] = {
        {"3.25", 3.25}, {" -1e3x", -1000}, {"abc", 0}, {".5", 0.5}, {"+2", 2}, {"1.5.5", 1.5}, {"", 0}, {"--1", 0},
    };
    for (const DoubleCase &c : doubles) EXPECT_DOUBLE_EQ(c.value, CFStringGetDoubleValue(Str(c.text).get())) << c.text;
}

} // namespace

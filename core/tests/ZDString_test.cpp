/*
 * Tests the ZDString wrappers around CoreFoundation strings: creation, conversion, comparison,
 * searching, editing mutable strings, number parsing and encodings. Most tests run a table through
 * one call. Ranges are rendered by RangeText, so a mismatch prints as "{location, length}" and a
 * not-found result compares as text against kNotFoundRange. Rules checked again and again: null or
 * wrong-type arguments give a failure value, ranges that run past the end are rejected, and edits
 * of a mutable string return 1 on success and 0 otherwise.
 */
#include "core/ZDString.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>

#include "core/tests/CFTestHelp.h"

namespace {

CFRange Range(CFIndex location, CFIndex length) { return CFRangeMake(location, length); }

// Appended piece by piece: "{" + a temporary string makes GCC 12 report an
// overlapping copy that cannot happen (-Wrestrict).
std::string RangeText(CFRange r) {
    std::string text = "{";
    text += std::to_string(r.location);
    text += ", ";
    text += std::to_string(r.length);
    text += "}";
    return text;
}

// Built once from ZD_NOT_FOUND with zero length. Every not-found expectation compares against this
// text.
const std::string kNotFoundRange = RangeText(CFRangeMake(ZD_NOT_FOUND, 0));

// Builds a string from raw UTF-16 units. This is how the tests get surrogate pairs and embedded
// zero units, which a C string cannot carry.
CFStringRef NewUnits(const UniChar* units, CFIndex count) {
    return CFStringCreateWithCharacters(kCFAllocatorDefault, units, count);
}

// The predefined set used as blanks throughout. The trimming cases below show it covers both space
// and tab.
CFCharacterSetRef Blanks() { return CFCharacterSetGetPredefined(2); }

}  // namespace

TEST(ZDString, CharacterAtIndexStopsAtTheEnd) {
    CFRef<CFStringRef> abc(NewString("abc"));
    // An index at or past the length, the largest unsigned index, an empty string and a null
    // string all give 0 instead of a character.
    struct {
        CFTypeRef string;
        unsigned int index;
        UniChar expected;
    } cases[] = {
        {abc, 0, 'a'},         {abc, 2, 'c'},     {abc, 3, 0},     {abc, 100, 0},
        {abc, 0xFFFFFFFFu, 0}, {CFSTR(""), 0, 0}, {nullptr, 0, 0}, {CFSTR("x"), 0, 'x'},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.expected, ZDStringGetCharacterAtIndex(c.string, c.index)) << c.index;
    CFRef<CFNumberRef> number(NewNumber(7));
    // A non-string CF object also gives 0.
    EXPECT_EQ(0, ZDStringGetCharacterAtIndex(number, 0));
}

TEST(ZDString, UncheckedRowsGiveFailureResultsForBadArguments) {
    CFRef<CFNumberRef> number(NewNumber(7));
    // Every call below runs once with null and once with a CFNumber, so a wrong CF type must be
    // handled exactly like null.
    for (CFTypeRef bad : {(CFTypeRef) nullptr, (CFTypeRef)number.get()}) {
        // Appending to a bad base treats the base as empty, so the result is only the formatted or
        // appended part.
        CFRef<CFStringRef> formatted(ZDStringCreateByAppendingFormat(bad, CFSTR("n=%d"), 5));
        EXPECT_EQ("n=5", TextOf(formatted));
        CFRef<CFStringRef> appended(ZDStringCreateByAppendingString(bad, CFSTR("b")));
        EXPECT_EQ("b", TextOf(appended));
        // Case conversion of a bad string gives an empty string, not null.
        CFRef<CFStringRef> upper(ZDStringCreateUppercase(bad));
        EXPECT_EQ("", TextOf(upper));
        CFRef<CFStringRef> lower(ZDStringCreateLowercase(bad));
        EXPECT_EQ("", TextOf(lower));
        CFRef<CFStringRef> capital(ZDStringCreateCapitalized(bad));
        EXPECT_EQ("", TextOf(capital));
        EXPECT_EQ(nullptr, ZDStringCreateMutableCopyUnchecked(bad));
        EXPECT_EQ(nullptr, ZDStringCreateComponentsSeparatedByString(bad, CFSTR(",")));
        EXPECT_EQ(nullptr, ZDStringCreateComponentsSeparatedByString(CFSTR("a,b"), bad));
        EXPECT_FALSE(ZDStringIsEqual(bad, CFSTR("a")));
        EXPECT_FALSE(ZDStringIsEqual(CFSTR("a"), bad));
        EXPECT_EQ(0, ZDStringHasPrefix(bad, CFSTR("a")));
        EXPECT_EQ(0, ZDStringHasSuffix(CFSTR("a"), bad));
        // Comparisons with a bad argument report equal, so an equal result does not prove both
        // arguments were strings.
        EXPECT_EQ(kCFCompareEqualTo, ZDStringCompare(bad, CFSTR("a")));
        EXPECT_EQ(kCFCompareEqualTo, ZDStringCompareWithOptions(CFSTR("a"), bad, 1));
        EXPECT_EQ(kCFCompareEqualTo, ZDStringCaseInsensitiveCompare(bad, CFSTR("a")));
        EXPECT_EQ(kCFCompareEqualTo, ZDStringCompareWithOptionsInRange(CFSTR("a"), bad, 0, Range(0, 1)));
        EXPECT_EQ(0, ZDStringGetIntValue(bad));
        EXPECT_EQ(0, ZDStringGetIntegerValue(bad));
        EXPECT_EQ(0, ZDStringGetLongLongValue(bad));
        EXPECT_EQ(0u, ZDStringGetUnsignedLongLongValue(bad));
        EXPECT_EQ(0.0f, ZDStringGetFloatValue(bad));
        EXPECT_EQ(0.0, ZDStringGetDoubleValue(bad));
        EXPECT_FALSE(ZDStringGetBoolValue(bad));
        EXPECT_EQ(nullptr, ZDStringCreateByPadding(bad, 3, CFSTR("."), 0));
        EXPECT_EQ(nullptr, ZDStringCreateByReplacingOccurrences(CFSTR("a-b"), bad, CFSTR("+")));
        EXPECT_EQ(nullptr, ZDStringCreateByReplacingOccurrences(CFSTR("a-b"), CFSTR("-"), bad));
        EXPECT_EQ(nullptr, ZDStringCreateByTrimmingCharactersInSet(bad, Blanks()));
        EXPECT_EQ("", ZDStringToStdString(bad));
        EXPECT_EQ("", ZDStringToAnsiStdString(bad));
        EXPECT_EQ(L"", ZDStringToStdWString(bad));
        EXPECT_EQ(nullptr, ZDStringCopyUtf8CString(bad));
        EXPECT_EQ(0u, ZDStringGetLength(bad));
        EXPECT_EQ(kNotFoundRange, RangeText(ZDStringFind(bad, CFSTR("a"))));
        // Converting a bad string still returns a data object, with zero bytes.
        CFRef<CFDataRef> data(ZDStringCreateDataWithEncoding(bad, ZD_UTF8_STRING_ENCODING));
        ASSERT_TRUE(data);
        EXPECT_EQ(0, CFDataGetLength(data));
    }
    // A null format leaves the base unchanged. The next call shows the arguments after the format
    // are applied printf-style.
    CFRef<CFStringRef> keep(ZDStringCreateByAppendingFormat(CFSTR("ab"), nullptr, 5));
    EXPECT_EQ("ab", TextOf(keep));
    CFRef<CFStringRef> joined(ZDStringCreateByAppendingFormat(CFSTR("ab"), CFSTR("%d-%s"), 42, "x"));
    EXPECT_EQ("ab42-x", TextOf(joined));
}

TEST(ZDString, CreationFromCStringsAndBytes) {
    // Bytes that are invalid in the chosen encoding give a null string: "\xFF\xFE" as UTF-8, or a
    // non-ASCII byte pair as ASCII. "<null>" is the expected text for such a null result.
    struct {
        const char* text;
        unsigned int encoding;
        const char* expected;
    } cases[] = {
        {"abc", ZD_UTF8_STRING_ENCODING, "abc"},
        {"\xC3\xA9t\xC3\xA9", ZD_UTF8_STRING_ENCODING, "\xC3\xA9t\xC3\xA9"},
        {"\xFF\xFE", ZD_UTF8_STRING_ENCODING, "<null>"},
        {"abc", ZD_ASCII_STRING_ENCODING, "abc"},
        {"\xC3\xA9", ZD_ASCII_STRING_ENCODING, "<null>"},
        {nullptr, ZD_UTF8_STRING_ENCODING, "<null>"},
    };
    for (auto& c : cases) {
        CFRef<CFStringRef> s(ZDStringCreateWithCString(c.text, c.encoding));
        EXPECT_EQ(c.expected, TextOf(s)) << (c.text ? c.text : "NULL") << " / " << c.encoding;
    }
    CFRef<CFStringRef> utf8(ZDStringCreateWithUtf8CString("\xE4\xB8\xAD"));
    // The length counts UTF-16 units, so these three UTF-8 bytes make one unit.
    EXPECT_EQ(1u, ZDStringGetLength(utf8));
    EXPECT_EQ(ZD_UTF8_STRING_ENCODING, (int)ZDStringGetDefaultCStringEncoding());

    const UniChar units[] = {'h', 'i'};
    CFRef<CFStringRef> chars(ZDStringCreateWithCharacters(units, 2));
    EXPECT_EQ("hi", TextOf(chars));
    // Allocated from the default allocator and never freed by the test, because with flag 1 the
    // string takes the buffer. The 0 call below borrows the static units instead, which outlive
    // the string.
    UniChar* owned = (UniChar*)CFAllocatorAllocate(kCFAllocatorDefault, 2 * sizeof(UniChar), 0);
    owned[0] = 'o';
    owned[1] = 'k';
    CFRef<CFStringRef> taking(ZDStringCreateWithCharactersNoCopy(owned, 2, 1));
    EXPECT_EQ("ok", TextOf(taking));
    CFRef<CFStringRef> borrowing(ZDStringCreateWithCharactersNoCopy(units, 2, 0));
    EXPECT_EQ("hi", TextOf(borrowing));

    // A length of 2 takes only the first two bytes.
    CFRef<CFStringRef> bytes(ZDStringCreateWithBytes("xyz", 2, ZD_UTF8_STRING_ENCODING));
    EXPECT_EQ("xy", TextOf(bytes));
    // Null bytes give an empty string. The cast-and-append below relies on that string being
    // mutable.
    CFRef<CFStringRef> noBytes(ZDStringCreateWithBytes(nullptr, 2, ZD_UTF8_STRING_ENCODING));
    EXPECT_EQ("", TextOf(noBytes));
    CFStringAppend((CFMutableStringRef)noBytes.get(), CFSTR("mutable"));
    CFRef<CFStringRef> noCopy(ZDStringCreateWithBytesNoCopy("uvw", 3, ZD_ASCII_STRING_ENCODING, 0));
    EXPECT_EQ("uvw", TextOf(noCopy));

    CFRef<CFDataRef> data(CFDataCreate(kCFAllocatorDefault, (const UInt8*)"dat", 3));
    CFRef<CFStringRef> fromData(ZDStringCreateWithData(data, ZD_UTF8_STRING_ENCODING));
    EXPECT_EQ("dat", TextOf(fromData));
    // A string passed where data is expected gives null.
    EXPECT_EQ(nullptr, ZDStringCreateWithData(CFSTR("dat"), ZD_UTF8_STRING_ENCODING));

    CFRef<CFStringRef> formatted(ZDStringCreateWithFormat(CFSTR("%d/%s/%.3f"), -4, "s", 1.5));
    EXPECT_EQ("-4/s/1.500", TextOf(formatted));
    EXPECT_EQ(nullptr, ZDStringCreateWithFormat(nullptr, 1));
}

TEST(ZDString, MutableCopies) {
    CFRef<CFMutableStringRef> copy(ZDStringCreateMutableCopy(CFSTR("ab")));
    EXPECT_EQ(1, ZDStringAppend(copy, CFSTR("c")));
    EXPECT_EQ("abc", TextOf(copy));
    // A null source gives an empty mutable copy that can still be appended to.
    CFRef<CFMutableStringRef> empty(ZDStringCreateMutableCopy(nullptr));
    EXPECT_EQ(1, ZDStringAppend(empty, CFSTR("x")));
    EXPECT_EQ("x", TextOf(empty));
    CFRef<CFMutableStringRef> unchecked(ZDStringCreateMutableCopyUnchecked(CFSTR("u")));
    EXPECT_EQ("u", TextOf(unchecked));
    EXPECT_EQ(1, ZDStringIsString(unchecked));
    EXPECT_EQ(0, ZDStringIsString(nullptr));
}

TEST(ZDString, JoinedStringAndComponents) {
    CFRef<CFMutableArrayRef> numbers(NewArray({"1", "2"}));
    // A null separator defaults to a comma.
    CFRef<CFStringRef> comma(ZDArrayCreateJoinedString(numbers, nullptr));
    EXPECT_EQ("1,2", TextOf(comma));
    CFRef<CFStringRef> semicolon(ZDArrayCreateJoinedString(numbers, CFSTR(";")));
    EXPECT_EQ("1;2", TextOf(semicolon));
    CFRef<CFMutableArrayRef> empty(NewArray({}));
    CFRef<CFNumberRef> number(NewNumber(3));
    CFRef<CFMutableArrayRef> mixed(NewArray({"1"}));
    CFArrayAppendValue(mixed, number);
    // Four inputs give an empty result that can still be appended to: null, an empty array, a
    // string in place of an array, and an array holding a number.
    for (CFTypeRef bad :
         {(CFTypeRef) nullptr, (CFTypeRef)empty.get(), (CFTypeRef)CFSTR("1,2"), (CFTypeRef)mixed.get()}) {
        CFRef<CFStringRef> none(ZDArrayCreateJoinedString(bad, CFSTR(";")));
        EXPECT_EQ("", TextOf(none));
        EXPECT_EQ(1, ZDStringAppend(none, CFSTR("mutable")));
    }

    // The separator is matched as the whole ", " string, so no blanks are left on the parts.
    CFRef<CFArrayRef> parts(ZDStringCreateComponentsSeparatedByString(CFSTR("a, b, c"), CFSTR(", ")));
    EXPECT_EQ(Strings({"a", "b", "c"}), TextsOf(parts));
}

TEST(ZDString, CharactersAndSubstrings) {
    CFRef<CFStringRef> hello(NewString("hello"));
    // The zero-length range (5,0) fails even though it lies at the end. Ranges past the end, such
    // as (4,2) ending at 6 beyond five units, and negative fields also fail. On failure nothing is
    // written.
    struct {
        CFRange range;
        int result;
        std::string copied;
    } cases[] = {
        {Range(0, 5), 1, "hello"}, {Range(1, 3), 1, "ell"}, {Range(5, 0), 0, ""},
        {Range(4, 2), 0, ""},      {Range(-1, 2), 0, ""},   {Range(0, -1), 0, ""},
    };
    for (auto& c : cases) {
        // Zeroed so that units never written are skipped when the text is rebuilt.
        UniChar buffer[8] = {};
        EXPECT_EQ(c.result, ZDStringGetCharactersInRange(hello, buffer, c.range)) << RangeText(c.range);
        std::string copied;
        for (UniChar u : buffer)
            if (u)
                copied += (char)u;
        EXPECT_EQ(c.copied, copied) << RangeText(c.range);
    }
    UniChar buffer[8] = {};
    EXPECT_EQ(0, ZDStringGetCharactersInRange(hello, nullptr, Range(0, 1)));
    // GetCharacters copies the whole string, so the buffer must hold its full length.
    EXPECT_EQ(1, ZDStringGetCharacters(hello, buffer));
    EXPECT_EQ('o', buffer[4]);
    EXPECT_EQ(0, ZDStringGetCharacters(CFSTR(""), buffer));
    EXPECT_EQ(0, ZDStringGetCharacters(hello, nullptr));

    // Edge rules: an empty source gives null from either end. A from-index equal to the length
    // gives null, not an empty string. The range (3,3) runs past five units and gives null.
    struct {
        std::function<CFStringRef()> make;
        const char* expected;
    } subs[] = {
        {[&] { return ZDStringCreateSubstringToIndex(hello, 5); }, "hell"},
        {[&] { return ZDStringCreateSubstringToIndex(hello, 2); }, "he"},
        {[&] { return ZDStringCreateSubstringToIndex(hello, 0); }, ""},
        {[&] { return ZDStringCreateSubstringToIndex(CFSTR(""), 3); }, "<null>"},
        {[&] { return ZDStringCreateSubstringFromIndex(hello, 5); }, "<null>"},
        {[&] { return ZDStringCreateSubstringFromIndex(hello, 4); }, "o"},
        {[&] { return ZDStringCreateSubstringFromIndex(hello, 0); }, "hello"},
        {[&] { return ZDStringCreateSubstringFromIndex(CFSTR(""), 0); }, "<null>"},
        {[&] { return ZDStringCreateSubstringWithRange(hello, Range(1, 2)); }, "el"},
        {[&] { return ZDStringCreateSubstringWithRange(hello, Range(3, 3)); }, "<null>"},
        {[&] { return ZDStringCreateSubstringWithRange(nullptr, Range(0, 1)); }, "<null>"},
    };
    for (size_t i = 0; i < sizeof(subs) / sizeof(subs[0]); i++) {
        CFRef<CFStringRef> s(subs[i].make());
        EXPECT_EQ(subs[i].expected, TextOf(s)) << i;
    }

    // The direct pointer may be unavailable for a given string, so it is only checked when
    // present.
    const char* ascii = ZDStringGetAsciiCStringPtr(hello);
    if (ascii) {
        EXPECT_STREQ("hello", ascii);
    }
    EXPECT_EQ(nullptr, ZDStringGetUtf8CStringPtr(nullptr));
}

TEST(ZDString, Comparisons) {
    CFRef<CFStringRef> abc(NewString("abc"));
    // Results are -1, 0 or 1. Option 1 makes "abc" equal "ABC", which otherwise sorts after it.
    // Option 0x40 puts "x10" after "x9", against the plain order where '1' sorts before '9'.
    struct {
        CFTypeRef a, b;
        CFOptionFlags options;
        CFComparisonResult expected;
    } cases[] = {
        {abc, CFSTR("abc"), 0, 0},
        {abc, CFSTR("abd"), 0, -1},
        {CFSTR("b"), abc, 0, 1},
        {abc, CFSTR("ABC"), 0, 1},
        {abc, CFSTR("ABC"), 1, 0},
        {CFSTR("x10"), CFSTR("x9"), 0, -1},
        {CFSTR("x10"), CFSTR("x9"), 0x40, 1},
        {abc, abc, 0, 0},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.expected, ZDStringCompareWithOptions(c.a, c.b, c.options))
            << TextOf(c.a) << " vs " << TextOf(c.b) << " options " << c.options;
    EXPECT_EQ(-1, ZDStringCompare(abc, CFSTR("abd")));
    EXPECT_EQ(0, ZDStringCaseInsensitiveCompare(abc, CFSTR("AbC")));

    // Compares the range of the first string with the whole second one.
    EXPECT_EQ(0, ZDStringCompareWithOptionsInRange(CFSTR("xabcx"), abc, 0, Range(1, 3)));
    // With option 1 the range "ABC" equals "abc".
    EXPECT_EQ(0, ZDStringCompareWithOptionsInRange(CFSTR("xABCx"), abc, 1, Range(1, 3)));
    EXPECT_EQ(1, ZDStringCompareWithOptionsInRange(CFSTR("xbbcx"), abc, 0, Range(1, 3)));
    // The range (2,5) runs past "zzz", and the result is equal, the same value as a failure.
    EXPECT_EQ(0, ZDStringCompareWithOptionsInRange(CFSTR("zzz"), abc, 0, Range(2, 5)));

    EXPECT_TRUE(ZDStringIsEqual(abc, CFSTR("abc")));
    // Two nulls are equal, yet HasPrefix of two nulls gives 0.
    EXPECT_TRUE(ZDStringIsEqual(nullptr, nullptr));
    EXPECT_FALSE(ZDStringIsEqual(abc, CFSTR("ABC")));
    EXPECT_EQ(1, ZDStringHasPrefix(abc, CFSTR("ab")));
    EXPECT_EQ(0, ZDStringHasPrefix(abc, CFSTR("bc")));
    EXPECT_EQ(1, ZDStringHasSuffix(abc, CFSTR("bc")));
    EXPECT_EQ(1, ZDStringHasSuffix(abc, abc));
    EXPECT_EQ(0, ZDStringHasPrefix(nullptr, nullptr));
}

TEST(ZDString, Searching) {
    CFRef<CFStringRef> text(NewString("hello, hello"));
    // In "hello, hello" (12 units), option 4 finds the last "lo" at 10. Option 1 with range (2,10)
    // skips the first hello and finds "HELLO" at 7, ignoring case. Option 8 with range (1,11)
    // fails, since "hello" does not start at 1. Range (5,8) ends at 13, past the length, so even
    // the "lo" at 10 is not found.
    struct {
        CFTypeRef string, find;
        CFOptionFlags options;
        CFRange range;
        std::string expected;
    } cases[] = {
        {text, CFSTR("lo"), 0, Range(0, 12), "{3, 2}"},
        {text, CFSTR("lo"), 4, Range(0, 12), "{10, 2}"},
        {text, CFSTR("HELLO"), 1, Range(2, 10), "{7, 5}"},
        {text, CFSTR("hello"), 8, Range(1, 11), kNotFoundRange},
        {text, CFSTR("lo"), 0, Range(5, 8), kNotFoundRange},
        {text, CFSTR("zz"), 0, Range(0, 12), kNotFoundRange},
        {CFSTR(""), CFSTR("a"), 0, Range(0, 0), kNotFoundRange},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.expected, RangeText(ZDStringFindWithOptionsInRange(c.string, c.find, c.options, c.range)))
            << TextOf(c.find) << " in " << RangeText(c.range);

    EXPECT_EQ("{3, 2}", RangeText(ZDStringFind(text, CFSTR("lo"))));
    EXPECT_EQ("{10, 2}", RangeText(ZDStringFindWithOptions(text, CFSTR("lo"), 4)));
    EXPECT_EQ(kNotFoundRange, RangeText(ZDStringFind(CFSTR(""), CFSTR("a"))));
    // A null string or a null needle both give not found.
    EXPECT_EQ(kNotFoundRange, RangeText(ZDStringFind(nullptr, CFSTR("a"))));
    EXPECT_EQ(kNotFoundRange, RangeText(ZDStringFind(text, nullptr)));

    EXPECT_EQ("{3, 1}", RangeText(ZDStringFindCharacterFromSet(CFSTR("abc "), Blanks())));
    EXPECT_EQ("{1, 1}", RangeText(ZDStringFindCharacterFromSet(CFSTR("a b c"), Blanks())));
    // Option 4 finds the last blank, at 3.
    EXPECT_EQ("{3, 1}", RangeText(ZDStringFindCharacterFromSetWithOptions(CFSTR("a b c"), Blanks(), 4)));
    // The range (2,3) starts after the first blank, so the second one, at 3, is found.
    EXPECT_EQ("{3, 1}", RangeText(ZDStringFindCharacterFromSetInRange(CFSTR("a b c"), Blanks(), 0, Range(2, 3))));
    EXPECT_EQ(kNotFoundRange, RangeText(ZDStringFindCharacterFromSet(CFSTR("abc"), Blanks())));
    EXPECT_EQ(kNotFoundRange, RangeText(ZDStringFindCharacterFromSet(CFSTR("a b"), nullptr)));
    // The range (1,3) ends at 4, past "a b", and gives not found.
    EXPECT_EQ(kNotFoundRange, RangeText(ZDStringFindCharacterFromSetInRange(CFSTR("a b"), Blanks(), 0, Range(1, 3))));
}

TEST(ZDString, ComposedCharactersAndLines) {
    // The units are 'a', a surrogate pair and 'b'. Index 2 is the pair's second unit and maps back
    // to {1,2}.
    const UniChar units[] = {'a', 0xD83D, 0xDE00, 'b'};
    CFRef<CFStringRef> pair(NewUnits(units, 4));
    EXPECT_EQ("{1, 2}", RangeText(ZDStringGetRangeOfComposedCharactersAtIndex(pair, 2)));
    EXPECT_EQ("{0, 1}", RangeText(ZDStringGetRangeOfComposedCharactersAtIndex(pair, 0)));
    // Index 4 equals the length and gives not found.
    EXPECT_EQ(kNotFoundRange, RangeText(ZDStringGetRangeOfComposedCharactersAtIndex(pair, 4)));
    EXPECT_EQ("{1, 2}", RangeText(ZDStringGetRangeOfComposedCharactersForRange(pair, Range(1, 1))));
    // As with the line bounds below, a range whose end reaches the length (1+3=4) gives not found.
    EXPECT_EQ(kNotFoundRange, RangeText(ZDStringGetRangeOfComposedCharactersForRange(pair, Range(1, 3))));

    CFRef<CFStringRef> lines(NewString("ab\ncd\nef"));
    CFIndex start = -1, end = -1, contents = -1;
    // In "ab\ncd\nef", the range (4,0) lies inside "cd". The line starts at 3, ends at 6 past the
    // newline, and its contents end at 5, at the newline.
    EXPECT_EQ(1, ZDStringGetLineBounds(lines, &start, &end, &contents, Range(4, 0)));
    EXPECT_EQ(3, start);
    EXPECT_EQ(6, end);
    EXPECT_EQ(5, contents);
    // Null output pointers are allowed.
    EXPECT_EQ(1, ZDStringGetLineBounds(lines, nullptr, nullptr, nullptr, Range(0, 1)));
    // The range must end before the last unit.
    EXPECT_EQ(0, ZDStringGetLineBounds(lines, &start, &end, &contents, Range(6, 2)));
    EXPECT_EQ(0, ZDStringGetLineBounds(nullptr, &start, &end, &contents, Range(0, 1)));
    EXPECT_EQ("{3, 4}", RangeText(ZDStringGetLineRange(lines, Range(4, 0))));
    // Location 8 equals the length and gives not found.
    EXPECT_EQ(kNotFoundRange, RangeText(ZDStringGetLineRange(lines, Range(8, 0))));

    // The range (0,4) spans the first two lines, so the bounds run from 0 to 6.
    EXPECT_EQ(1, ZDStringGetParagraphBounds(lines, &start, &end, &contents, Range(0, 4)));
    EXPECT_EQ(0, start);
    EXPECT_EQ(6, end);
    EXPECT_EQ("{0, 7}", RangeText(ZDStringGetParagraphRange(lines, Range(0, 4))));
}

TEST(ZDString, Appending) {
    CFRef<CFStringRef> both(ZDStringCreateByAppendingString(CFSTR("ab"), CFSTR("cd")));
    EXPECT_EQ("abcd", TextOf(both));
    // A null appended string keeps the first one, and two nulls give an empty string.
    CFRef<CFStringRef> first(ZDStringCreateByAppendingString(CFSTR("ab"), nullptr));
    EXPECT_EQ("ab", TextOf(first));
    CFRef<CFStringRef> empty(ZDStringCreateByAppendingString(CFSTR(""), CFSTR("")));
    EXPECT_EQ("", TextOf(empty));
    CFRef<CFStringRef> none(ZDStringCreateByAppendingString(nullptr, nullptr));
    EXPECT_EQ("", TextOf(none));
}

TEST(ZDString, CaseAndNormalisation) {
    CFRef<CFStringRef> upper(ZDStringCreateUppercase(CFSTR("mIxEd wOrds")));
    EXPECT_EQ("MIXED WORDS", TextOf(upper));
    CFRef<CFStringRef> lower(ZDStringCreateLowercase(CFSTR("mIxEd wOrds")));
    EXPECT_EQ("mixed words", TextOf(lower));
    // Capitalizing lowercases the rest of each word.
    CFRef<CFStringRef> capital(ZDStringCreateCapitalized(CFSTR("mIxEd wOrds")));
    EXPECT_EQ("Mixed Words", TextOf(capital));

    CFRef<CFStringRef> decomposed(NewString("e\xCC\x81"));
    CFRef<CFStringRef> precomposed(NewString("\xC3\xA9"));
    // The canonical mappings convert between the decomposed and precomposed spellings in both
    // directions.
    CFRef<CFStringRef> c(ZDStringCreatePrecomposedWithCanonicalMapping(decomposed));
    EXPECT_EQ("\xC3\xA9", TextOf(c));
    CFRef<CFStringRef> d(ZDStringCreateDecomposedWithCanonicalMapping(precomposed));
    EXPECT_EQ("e\xCC\x81", TextOf(d));
    CFRef<CFStringRef> ligature(NewString("\xEF\xAC\x81"));
    // The compatibility composition splits the ligature into two letters. The compatibility
    // decomposition of the accented letter matches the canonical one.
    CFRef<CFStringRef> kc(ZDStringCreatePrecomposedWithCompatibilityMapping(ligature));
    EXPECT_EQ("fi", TextOf(kc));
    CFRef<CFStringRef> kd(ZDStringCreateDecomposedWithCompatibilityMapping(precomposed));
    EXPECT_EQ("e\xCC\x81", TextOf(kd));
    EXPECT_EQ(nullptr, ZDStringCreatePrecomposedWithCanonicalMapping(nullptr));
}

TEST(ZDString, Trimming) {
    // Blanks are removed from both ends and inner ones are kept. An all-blank or empty text gives
    // an empty string, not null.
    struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"a", "a"}, {"   ", ""}, {"  a  ", "a"}, {"", ""}, {"\ta b\t ", "a b"}, {"ab ", "ab"}, {" ab", "ab"},
    };
    for (auto& c : cases) {
        CFRef<CFStringRef> s(NewString(c.text));
        CFRef<CFStringRef> trimmed(ZDStringCreateByTrimmingCharactersInSet(s, Blanks()));
        EXPECT_EQ(c.expected, TextOf(trimmed)) << "[" << c.text << "]";
    }
    // A null set gives null.
    EXPECT_EQ(nullptr, ZDStringCreateByTrimmingCharactersInSet(CFSTR("a"), nullptr));
}

TEST(ZDString, PaddingAndReplacing) {
    // Padding repeats the pad from padIndex. "ab" to 6 with "xyz" from 1 appends y, z, x, y,
    // giving "abyzxy". "abcdef" to 8 from 2 appends z, x. A longer text is cut, so "abcdef" to 3
    // gives "abc". An empty source, an empty pad, or padIndex 1 with a one-unit pad gives null.
    struct {
        const char* text;
        unsigned int length;
        const char* pad;
        unsigned int padIndex;
        const char* expected;
    } pads[] = {
        {"ab", 5, ".", 0, "ab..."},    {"abcdef", 3, ".", 0, "abc"},        {"ab", 6, "xyz", 1, "abyzxy"},
        {"ab", 5, ".", 1, "<null>"},   {"ab", 5, "", 0, "<null>"},          {"", 2, "-", 0, "<null>"},
        {"ab", 6, "xyz", 2, "<null>"}, {"abcdef", 8, "xyz", 2, "abcdefzx"}, {"abcdef", 8, "x", 3, "<null>"},
    };
    for (auto& p : pads) {
        CFRef<CFStringRef> s(NewString(p.text));
        CFRef<CFStringRef> pad(NewString(p.pad));
        CFRef<CFStringRef> padded(ZDStringCreateByPadding(s, p.length, pad, p.padIndex));
        EXPECT_EQ(p.expected, TextOf(padded)) << p.text << " " << p.length << " " << p.pad << " " << p.padIndex;
    }

    CFRef<CFStringRef> plus(ZDStringCreateByReplacingOccurrences(CFSTR("a-b-c"), CFSTR("-"), CFSTR("+")));
    EXPECT_EQ("a+b+c", TextOf(plus));
    // An empty source gives null.
    EXPECT_EQ(nullptr, ZDStringCreateByReplacingOccurrences(CFSTR(""), CFSTR("-"), CFSTR("+")));
    // Option 1 with range (2,3) covers "a-A". Both letters match ignoring case, and the leading
    // "A", outside the range, is untouched.
    CFRef<CFStringRef> partial(
        ZDStringCreateByReplacingOccurrencesWithOptionsInRange(CFSTR("A-a-A"), CFSTR("a"), CFSTR("x"), 1, Range(2, 3)));
    EXPECT_EQ("A-x-x", TextOf(partial));
    // The range (1,3) ends at 4, past "abc", and gives null.
    EXPECT_EQ(nullptr, ZDStringCreateByReplacingOccurrencesWithOptionsInRange(CFSTR("abc"), CFSTR("a"), CFSTR("x"), 0,
                                                                              Range(1, 3)));
    // The range (1,3) covers "ell", which becomes "ipp".
    CFRef<CFStringRef> chars(ZDStringCreateByReplacingCharactersInRange(CFSTR("hello"), Range(1, 3), CFSTR("ipp")));
    EXPECT_EQ("hippo", TextOf(chars));
    // The range (4,2) ends at 6, past five units, and gives null.
    EXPECT_EQ(nullptr, ZDStringCreateByReplacingCharactersInRange(CFSTR("hello"), Range(4, 2), CFSTR("x")));
}

TEST(ZDString, ChangingMutableStrings) {
    CFRef<CFMutableStringRef> s(NewMutableString("abc"));
    // Constant and immutable strings refuse edits with 0 and stay unchanged.
    EXPECT_EQ(0, ZDStringAppend(CFSTR("constant"), CFSTR("x")));
    CFRef<CFStringRef> immutable(NewString("fixed"));
    EXPECT_EQ(0, ZDStringAppend(immutable, CFSTR("x")));
    EXPECT_EQ("fixed", TextOf(immutable));
    EXPECT_EQ(0, ZDStringAppend(s, nullptr));
    // Appending a string to itself doubles it.
    EXPECT_EQ(1, ZDStringAppend(s, s));
    EXPECT_EQ("abcabc", TextOf(s));

    EXPECT_EQ(1, ZDStringSetString(s, CFSTR("abc")));
    // Index 3 equals the length of "abc" and fails, so Insert cannot add at the end. The empty
    // string below has no valid index at all.
    EXPECT_EQ(0, ZDStringInsert(s, 3, CFSTR("x")));
    EXPECT_EQ(1, ZDStringInsert(s, 0, CFSTR(">")));
    // s is ">abc". Inserting its own text at 1 gives ">" + ">abc" + "abc".
    EXPECT_EQ(1, ZDStringInsert(s, 1, s));
    EXPECT_EQ(">>abcabc", TextOf(s));
    CFRef<CFMutableStringRef> empty(NewMutableString(""));
    EXPECT_EQ(0, ZDStringInsert(empty, 0, CFSTR("x")));

    EXPECT_EQ(1, ZDStringSetString(s, CFSTR("hello")));
    // The range (1,4) covers "ello", which becomes "i".
    EXPECT_EQ(1, ZDStringReplaceCharactersInRange(s, Range(1, 4), CFSTR("i")));
    EXPECT_EQ("hi", TextOf(s));
    // The range (2,0) at the end of "hi" fails.
    EXPECT_EQ(0, ZDStringReplaceCharactersInRange(s, Range(2, 0), CFSTR("x")));
    EXPECT_EQ(1, ZDStringDeleteCharactersInRange(s, Range(0, 1)));
    // The range (0,2) runs past "i" and fails, so the text stays "i".
    EXPECT_EQ(0, ZDStringDeleteCharactersInRange(s, Range(0, 2)));
    EXPECT_EQ("i", TextOf(s));
    EXPECT_EQ(1, ZDStringAppendFormat(s, CFSTR("%d%s"), 42, "!"));
    EXPECT_EQ("i42!", TextOf(s));
    // A null format fails, and so does setting a null string.
    EXPECT_EQ(0, ZDStringAppendFormat(s, nullptr, 1));
    EXPECT_EQ(0, ZDStringSetString(s, nullptr));

    EXPECT_EQ(1, ZDStringSetString(s, CFSTR("a.b.c.d")));
    // The return value is the number of replacements, here 3.
    EXPECT_EQ(3, ZDStringReplaceOccurrences(s, CFSTR("."), CFSTR("::")));
    EXPECT_EQ("a::b::c::d", TextOf(s));
    // In "a::b::c::d", the range (2,7) covers units 2 to 8. The "::" at 1–2 straddles the start
    // and stays, while the pairs at 4–5 and 7–8 are replaced, so the count is 2.
    EXPECT_EQ(2, ZDStringReplaceOccurrencesWithOptionsInRange(s, CFSTR("::"), CFSTR("-"), 0, Range(2, 7)));
    EXPECT_EQ("a::b-c-d", TextOf(s));
    // With option 8 and range (1,7), only the "::" starting exactly at 1 is replaced, so the count
    // is 1.
    EXPECT_EQ(1, ZDStringReplaceOccurrencesWithOptionsInRange(s, CFSTR("::"), CFSTR("+"), 8, Range(1, 7)));
    EXPECT_EQ("a+b-c-d", TextOf(s));
    EXPECT_EQ(0, ZDStringReplaceOccurrences(empty, CFSTR("a"), CFSTR("b")));
    EXPECT_EQ(0, ZDStringReplaceOccurrences(s, nullptr, CFSTR("b")));
    // The range (5,10) runs past the 7 units and replaces nothing.
    EXPECT_EQ(0, ZDStringReplaceOccurrencesWithOptionsInRange(s, CFSTR("a"), CFSTR("b"), 0, Range(5, 10)));
}

TEST(ZDString, ParseTrailing) {
    // For "12 ab" the decimal and hex parses take the trailing run of their own digits (12 and
    // 0xab), while ParseTrailingNumber gives 0. Signs are ignored, so "-7" gives 7.
    // 18446744073709551617 is 2^64+1: the decimal parses wrap it to 1, and the hex parse keeps the
    // last 16 of the 20 digits.
    struct {
        const char* text;
        unsigned long long number, decimal, hex;
    } cases[] = {
        {nullptr, 0, 0, 0},          {"", 0, 0, 0},
        {"12", 12, 12, 0x12},        {"12 ab", 0, 12, 0xab},
        {"12ab", 12, 12, 0x12ab},    {"v1.25x", 25, 25, 0x25},
        {"abc", 0, 0, 0xabc},        {"-7", 7, 7, 7},
        {"0x1F", 1, 1, 0x1F},        {"18446744073709551617", 1, 1, 0x6744073709551617ull},
        {"track 12 ", 12, 12, 0x12},
    };
    for (auto& c : cases) {
        const char* name = c.text ? c.text : "NULL";
        EXPECT_EQ(c.number, ParseTrailingNumber(c.text)) << name;
        EXPECT_EQ(c.decimal, ParseTrailingDecimal(c.text)) << name;
        EXPECT_EQ(c.hex, ParseTrailingHex(c.text)) << name;
    }
}

TEST(ZDString, NumberValues) {
    // 5000000000 − 2^32 = 705032704, so the int result wraps modulo 2^32 while the long long
    // result keeps the full value. "x5000000000" shows a leading letter is passed over. "-7" gives
    // 7 as unsigned, and 2147483648 becomes the bit pattern 0x80000000 in an int.
    struct {
        const char* text;
        int integer;
        long long longLong;
        unsigned long long unsignedLongLong;
    } cases[] = {
        {"12", 12, 12, 12},
        {"5000000000", 705032704, 5000000000LL, 5000000000ULL},
        {"x5000000000", 705032704, 5000000000LL, 5000000000ULL},
        {"-7", -7, -7, 7},
        {"2147483648", (int)0x80000000u, 2147483648LL, 2147483648ULL},
        {"", 0, 0, 0},
        {"abc", 0, 0, 0},
    };
    for (auto& c : cases) {
        CFRef<CFStringRef> s(NewString(c.text));
        EXPECT_EQ(c.integer, ZDStringGetIntegerValue(s)) << c.text;
        EXPECT_EQ(c.longLong, ZDStringGetLongLongValue(s)) << c.text;
        EXPECT_EQ(c.unsignedLongLong, ZDStringGetUnsignedLongLongValue(s)) << c.text;
    }
    // A small trailing number leaves the leading value to the library.
    CFRef<CFStringRef> track(NewString("track 12"));
    SInt32 leading = CFStringGetIntValue(track);
    EXPECT_EQ(leading, ZDStringGetIntegerValue(track));
    EXPECT_EQ((long long)leading, ZDStringGetLongLongValue(track));
    EXPECT_EQ(12u, ZDStringGetUnsignedLongLongValue(track));
    CFRef<CFStringRef> minusTrack(NewString("-3 track"));
    // With no trailing digits, the leading -3 reaches the unsigned result as its two's-complement
    // value.
    EXPECT_EQ((unsigned long long)-3LL, ZDStringGetUnsignedLongLongValue(minusTrack));

    // Leading blanks and trailing letters are tolerated.
    EXPECT_EQ(-42, ZDStringGetIntValue(CFSTR("  -42abc")));
    EXPECT_DOUBLE_EQ(2.5, ZDStringGetDoubleValue(CFSTR("2.5")));
    EXPECT_FLOAT_EQ(0.125f, ZDStringGetFloatValue(CFSTR("0.125")));
}

TEST(ZDString, BoolValues) {
    // Leading spaces and tabs are skipped, but "\n1" is false, so a newline is not. After the
    // skip, the first unit decides: "yes", "True", "t", "Y", "9" and "1" are true, while "0", "No"
    // and "x1" are false.
    struct {
        const char* text;
        bool expected;
    } cases[] = {
        {"  yes", true},  {"0", false}, {"No", false}, {"9", true},    {"   ", false}, {"", false},
        {"\tTrue", true}, {"t", true},  {"Y", true},   {"\n1", false}, {"x1", false},  {"1", true},
    };
    for (auto& c : cases) {
        CFRef<CFStringRef> s(NewString(c.text));
        EXPECT_EQ(c.expected, ZDStringGetBoolValue(s)) << "[" << c.text << "]";
    }
    // Blanks beyond the 64-unit window of the inline buffer.
    std::string padded(100, ' ');
    padded += "yes";
    CFRef<CFStringRef> s(NewString(padded.c_str()));
    EXPECT_TRUE(ZDStringGetBoolValue(s));
}

TEST(ZDString, EncodingsAndBytes) {
    CFRef<CFStringRef> accented(NewString("h\xC3\xA9llo"));
    // Both encoding queries give a nonzero value for a real string and 0 for null.
    EXPECT_NE(0u, ZDStringGetFastestEncoding(accented));
    EXPECT_NE(0u, ZDStringGetSmallestEncoding(accented));
    EXPECT_EQ(0u, ZDStringGetFastestEncoding(nullptr));

    CFRef<CFDataRef> utf8(ZDStringCreateDataWithEncoding(accented, ZD_UTF8_STRING_ENCODING));
    ASSERT_TRUE(utf8);
    EXPECT_EQ(std::string("h\xC3\xA9llo"), std::string((const char*)CFDataGetBytePtr(utf8), 6));
    // Strict ASCII conversion fails on the accented letter. The lossy call with 1 puts '?' in its
    // place.
    EXPECT_EQ(nullptr, ZDStringCreateDataWithEncoding(accented, ZD_ASCII_STRING_ENCODING));
    CFRef<CFDataRef> lossy(ZDStringCreateDataWithEncodingAllowLossy(accented, ZD_ASCII_STRING_ENCODING, 1));
    ASSERT_TRUE(lossy);
    EXPECT_EQ("h?llo", std::string((const char*)CFDataGetBytePtr(lossy), (size_t)CFDataGetLength(lossy)));

    unsigned int maximum = ZDStringGetMaximumLengthOfBytes(accented, ZD_UTF8_STRING_ENCODING);
    EXPECT_GE(maximum, 6u);
    // LengthOfBytes equals the maximum here.
    EXPECT_EQ(maximum, ZDStringGetLengthOfBytes(accented, ZD_UTF8_STRING_ENCODING));
    EXPECT_EQ(0u, ZDStringGetMaximumLengthOfBytes(nullptr, ZD_UTF8_STRING_ENCODING));

    char buffer[16];
    EXPECT_TRUE(ZDStringGetCString(accented, buffer, sizeof(buffer), ZD_UTF8_STRING_ENCODING));
    EXPECT_STREQ("h\xC3\xA9llo", buffer);
    // Four bytes cannot hold six bytes plus the terminator.
    EXPECT_FALSE(ZDStringGetCString(accented, buffer, 4, ZD_UTF8_STRING_ENCODING));
    EXPECT_FALSE(ZDStringGetCString(accented, buffer, sizeof(buffer), ZD_ASCII_STRING_ENCODING));
    EXPECT_FALSE(ZDStringGetCString(nullptr, buffer, sizeof(buffer), ZD_UTF8_STRING_ENCODING));

    // Strict ASCII conversion still succeeds but stops before the accented letter, giving just
    // "h". A 3-byte limit fits "h" and the whole two-byte letter. The range (3,3) ends at 6, past
    // five units, and fails. used starts at 12345 and must equal the byte count on success.
    struct {
        CFRange range;
        unsigned int encoding, options, maxBytes;
        bool result;
        std::string bytes;
    } cases[] = {
        {Range(0, 5), ZD_UTF8_STRING_ENCODING, 0, 16, true, "h\xC3\xA9llo"},
        {Range(1, 2), ZD_UTF8_STRING_ENCODING, 0, 16, true, "\xC3\xA9l"},
        {Range(0, 5), ZD_ASCII_STRING_ENCODING, 1, 16, true, "h?llo"},
        {Range(0, 5), ZD_ASCII_STRING_ENCODING, 0, 16, true, "h"},
        {Range(0, 5), ZD_UTF8_STRING_ENCODING, 0, 3, true, "h\xC3\xA9"},
        {Range(3, 3), ZD_UTF8_STRING_ENCODING, 0, 16, false, ""},
    };
    for (auto& c : cases) {
        char out[16] = {};
        unsigned int used = 12345;
        EXPECT_EQ(c.result, ZDStringGetBytes(accented, out, c.maxBytes, &used, c.encoding, c.options, c.range))
            << RangeText(c.range) << " " << c.encoding;
        if (c.result) {
            EXPECT_EQ(c.bytes.size(), used);
        }
        EXPECT_EQ(c.bytes, std::string(out)) << RangeText(c.range) << " " << c.encoding;
    }
    unsigned int used = 0;
    // With a null buffer and zero limit, the call only measures.
    EXPECT_TRUE(ZDStringGetBytes(accented, nullptr, 0, &used, ZD_UTF8_STRING_ENCODING, 0, Range(0, 5)));
    // A null used pointer is allowed.
    EXPECT_TRUE(ZDStringGetBytes(accented, buffer, sizeof(buffer), nullptr, ZD_UTF8_STRING_ENCODING, 0, Range(0, 1)));
}

TEST(ZDString, NarrowAndWideText) {
    CFRef<CFStringRef> german(
        NewString("Gr\xC3\xBC\xC3\x9F"
                  "e"));
    EXPECT_EQ(
        "Gr\xC3\xBC\xC3\x9F"
        "e",
        ZDStringToStdString(german));
    EXPECT_EQ(
        L"Gr\u00FC\u00DF"
        L"e",
        ZDStringToStdWString(german));
    // An empty string gives empty text in both widths.
    EXPECT_EQ("", ZDStringToStdString(CFSTR("")));
    EXPECT_EQ(L"", ZDStringToStdWString(CFSTR("")));

    // All three stop at the first zero unit.
    const UniChar units[] = {'a', 'b', 0, 'c'};
    CFRef<CFStringRef> zero(NewUnits(units, 4));
    EXPECT_EQ("ab", ZDStringToStdString(zero));
    EXPECT_EQ("ab", ZDStringToAnsiStdString(zero));
    EXPECT_EQ(L"ab", ZDStringToStdWString(zero));

    // Copies are released with ZDStringFreeCString. An empty string copies to "" rather than null,
    // and both free functions accept null.
    char* utf8 = ZDStringCopyUtf8CString(german);
    ASSERT_NE(nullptr, utf8);
    EXPECT_STREQ(
        "Gr\xC3\xBC\xC3\x9F"
        "e",
        utf8);
    ZDStringFreeCString(utf8);
    char* utf8Too = ZDStringCopyCString(german, ZD_UTF8_STRING_ENCODING);
    EXPECT_STREQ(
        "Gr\xC3\xBC\xC3\x9F"
        "e",
        utf8Too);
    ZDStringFreeCString(utf8Too);
    char* emptyCopy = ZDStringCopyUtf8CString(CFSTR(""));
    ASSERT_NE(nullptr, emptyCopy);
    EXPECT_STREQ("", emptyCopy);
    ZDStringFreeCString(emptyCopy);
    ZDStringFreeCString(nullptr);
    ZDStringFreeAnsiCString(nullptr);

    // The expected bytes below are code page 1252 output, so other code pages skip the rest.
    if (GetACP() != 1252)
        GTEST_SKIP() << "system code page is not 1252";
    EXPECT_EQ(
        "Gr\xFC\xDF"
        "e",
        ZDStringToAnsiStdString(german));
    // Each of these encoding values gives the same code-page bytes as ZDStringToAnsiStdString.
    for (unsigned int encoding : {1u, 5u, 30u, 12345u}) {
        char* ansi = ZDStringCopyCString(german, encoding);
        ASSERT_NE(nullptr, ansi);
        EXPECT_STREQ(
            "Gr\xFC\xDF"
            "e",
            ansi)
            << encoding;
        ZDStringFreeCString(ansi);
    }
    char* ansi = ZDStringCopyAnsiCString(german);
    EXPECT_STREQ(
        "Gr\xFC\xDF"
        "e",
        ansi);
    ZDStringFreeAnsiCString(ansi);
    CFRef<CFStringRef> chinese(NewString("x\xE4\xB8\xADy"));
    // A character missing from the code page becomes '?'.
    EXPECT_EQ("x?y", ZDStringToAnsiStdString(chinese));
}

TEST(ZDString, InlineBuffer) {
    std::string text;
    // 200 letters cycling through A–Z, so every index has a known unit.
    for (int i = 0; i < 200; i++)
        text += (char)('A' + i % 26);
    CFRef<CFStringRef> s(NewString(text.c_str()));
    ZDStringInlineBuffer buffer;
    ZDStringInlineBufferInit(s, &buffer, Range(0, 200));
    // The indexes come out of order and straddle 63 and 64, so reads cross between 64-unit
    // windows.
    for (CFIndex i : {0, 150, 10, 199, 63, 64, 3, 120})
        EXPECT_EQ((UniChar)text[(size_t)i], ZDStringInlineBufferGetCharacter(&buffer, i)) << i;
    // An index equal to the range length, or a negative one, gives 0.
    EXPECT_EQ(0, ZDStringInlineBufferGetCharacter(&buffer, 200));
    EXPECT_EQ(0, ZDStringInlineBufferGetCharacter(&buffer, -1));

    // Indexes are relative to the range start, so index 0 is text[100].
    ZDStringInlineBufferInit(s, &buffer, Range(100, 50));
    EXPECT_EQ((UniChar)text[100], ZDStringInlineBufferGetCharacter(&buffer, 0));
    EXPECT_EQ((UniChar)text[149], ZDStringInlineBufferGetCharacter(&buffer, 49));
    EXPECT_EQ(0, ZDStringInlineBufferGetCharacter(&buffer, 50));

    // A range reaching past the string is cut to it.
    ZDStringInlineBufferInit(s, &buffer, Range(190, 50));
    // The range (190,50) is cut to 10 units, so 9 is the last valid index.
    EXPECT_EQ((UniChar)text[199], ZDStringInlineBufferGetCharacter(&buffer, 9));
    EXPECT_EQ(0, ZDStringInlineBufferGetCharacter(&buffer, 10));

    // A null string gives 0 for any index.
    ZDStringInlineBufferInit(nullptr, &buffer, Range(0, 5));
    EXPECT_EQ(0, ZDStringInlineBufferGetCharacter(&buffer, 0));
}

TEST(ZDString, PropertyListFromText) {
    CFRef<CFStringRef> xml(
        NewString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<plist version=\"1.0\"><dict><key>n</key><integer>5</integer></dict></plist>\n"));
    // The XML text parses into a dictionary whose "n" entry is the number 5.
    CFRef<CFTypeRef> plist(ZDStringCreatePropertyList(xml));
    ASSERT_TRUE(plist);
    ASSERT_EQ(CFDictionaryGetTypeID(), CFGetTypeID(plist));
    CFTypeRef n = CFDictionaryGetValue((CFDictionaryRef)plist.get(), CFSTR("n"));
    ASSERT_NE(nullptr, n);
    int value = 0;
    CFNumberGetValue((CFNumberRef)n, kCFNumberIntType, &value);
    EXPECT_EQ(5, value);
    // Truncated XML and null input both give null.
    EXPECT_EQ(nullptr, ZDStringCreatePropertyList(CFSTR("<plist><dict><key>")));
    EXPECT_EQ(nullptr, ZDStringCreatePropertyList(nullptr));
}

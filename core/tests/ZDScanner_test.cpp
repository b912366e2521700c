/*
 * Checks the ZDScanner class, which scans a CFString from a moving location. Each case builds a
 * fresh scanner through the Scan holder, then compares the scan's result code, the value it wrote
 * and the location it leaves. The table tests share one shape. The output is seeded with a
 * sentinel that must survive a failed scan. The location is checked after failures too, because
 * several scans move past blanks or a sign even when they fail. The last test chains scans the way
 * a caller parses a small structure, finishing with IsAtEnd.
 */
#include "core/ZDScanner.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "core/ZDString.h"

namespace {

// Returns a string the caller owns and must release with CFRelease.
CFStringRef MakeString(const char* utf8) {
    return CFStringCreateWithCString(kCFAllocatorDefault, utf8, kCFStringEncodingUTF8);
}

// A scanner over a UTF-8 text, deleted at the end of the test.
class Scan {
public:
    // The scanner must keep its own reference to the text: the string is released right after
    // creation, yet the tests still read it through GetString.
    explicit Scan(const char* text) {
        CFStringRef string = MakeString(text);
        scanner = ZDScannerCreate(string);
        CFRelease(string);
    }
    // Scanners from ZDScannerCreate are freed with delete. Copying a Scan would let the default
    // copy delete the same scanner twice, so each one is only used in place.
    ~Scan() { delete scanner; }
    ZDScanner* operator->() { return scanner; }
    ZDScanner* scanner;
};

// Text releases its argument after converting it, so it is only handed strings the caller owns,
// such as those collected by ScanUpToString. A null argument is converted but not released.
std::string Text(CFStringRef string) {
    std::string text = ZDStringToStdString(string);
    if (string)
        CFRelease(string);
    return text;
}

// ok is the expected return code, value is compared only when ok is set, and location is the scan
// location after the call, checked on failure as well.
struct DoubleCase {
    const char* text;
    int ok;
    double value;
    unsigned location;
};

// Each text through one of the double scans: its result, the value on success
// and the scan location afterwards.
void ExpectDoubleScans(int (ZDScanner::*scan)(double*), std::initializer_list<DoubleCase> cases) {
    for (const DoubleCase& c : cases) {
        Scan s(c.text);
        // 99 is a sentinel. It is compared only on success, so a failing scan may leave anything
        // there.
        double value = 99;
        // The pointer-to-member call lets one table helper drive both ScanDouble and
        // ScanDoubleByStrtod.
        EXPECT_EQ((s.scanner->*scan)(&value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
        EXPECT_EQ(s->GetScanLocation(), c.location) << c.text;
    }
}

TEST(ZDScanner, CreateAndState) {
    // A null text yields no scanner at all.
    EXPECT_EQ(ZDScannerCreate(nullptr), nullptr);
    Scan s("abc");
    ASSERT_NE(s.scanner, nullptr);
    EXPECT_EQ(s->GetScanLocation(), 0u);
    // The flag starts at 1, and any nonzero value reads back as 1, so SetFlag(5) is stored as 1.
    EXPECT_EQ(s->GetFlag(), 1);
    s->SetFlag(5);
    EXPECT_EQ(s->GetFlag(), 1);
    s->SetFlag(0);
    EXPECT_EQ(s->GetFlag(), 0);
    EXPECT_EQ(s->GetAssociatedObject(), nullptr);
    CFStringRef object = MakeString("tag");
    s->SetAssociatedObject(object);
    EXPECT_EQ(s->GetAssociatedObject(), object);
    CFRelease(object);  // the scanner keeps its own reference
    // The default skip set is the predefined whitespace set, compared by identity rather than by
    // contents.
    EXPECT_EQ(s->GetCharactersToBeSkipped(), CFCharacterSetGetPredefined(kCFCharacterSetWhitespace));
    EXPECT_EQ(CFStringGetLength(s->GetString()), 3);
    EXPECT_EQ(s->IsAtEnd(), 0);
    // IsAtEnd turns true once the location equals the length, here 3.
    s->SetScanLocation(3);
    EXPECT_EQ(s->IsAtEnd(), 1);
}

TEST(ZDScanner, Integers) {
    // For " -42," the location 4 counts the blank, the sign and two digits, stopping at the comma.
    // A failing "-x" still consumes the sign (location 1), and "   " consumes its blanks. "+5"
    // fails at 0 because only a minus sign is read. "007a" yields 7 and stops before the 'a' at 3.
    struct Case {
        const char* text;
        int ok;
        long long value;
        unsigned location;
    } cases[] = {
        {" -42,", 1, -42, 4}, {"-x", 0, 0, 1},
        {"+5", 0, 0, 0},      {"\t5", 0, 0, 0},  // number scans pass over U+0020 only
        {"   ", 0, 0, 3},     {"-", 0, 0, 1},
        {"007a", 1, 7, 3},    {"2147483647", 1, 2147483647, 10},
    };
    for (const Case& c : cases) {
        Scan s(c.text);
        int value = 99;
        EXPECT_EQ(s->ScanInt(&value), c.ok) << c.text;
        // On failure the sentinel 99 must be untouched, so ScanInt writes only on success.
        EXPECT_EQ(value, c.ok ? int(c.value) : 99) << c.text;
        EXPECT_EQ(s->GetScanLocation(), c.location) << c.text;
    }
    Scan null(" 5");
    // A null output pointer makes ScanInt fail.
    EXPECT_EQ(null->ScanInt(nullptr), 0);

    // Long digit runs wrap instead of overflowing.
    Scan longRun("99999999999999999999999");
    int wrapped = 0;
    // Only the result and the location are checked here. All 23 digits are consumed, but the
    // wrapped int is not pinned to a value.
    EXPECT_EQ(longRun->ScanInt(&wrapped), 1);
    EXPECT_EQ(longRun->GetScanLocation(), 23u);
    Scan big(" -9000000000123");
    long long value = 0;
    // ScanLongLong keeps a 13-digit negative value that does not fit an int, after skipping the
    // leading blank.
    EXPECT_EQ(big->ScanLongLong(&value), 1);
    EXPECT_EQ(value, -9000000000123LL);
    Scan integer("12");
    int n = 0;
    // ScanInteger fills an int in the same way as ScanInt.
    EXPECT_EQ(integer->ScanInteger(&n), 1);
    EXPECT_EQ(n, 12);
}

TEST(ZDScanner, Doubles) {
    // ScanDouble reads no exponent: "1e3" yields 1.0 and stops at 1. Unlike ScanInt it accepts
    // "+7". ".5" fails yet leaves the location at 2, and "12." consumes its trailing point,
    // reaching location 3.
    ExpectDoubleScans(&ZDScanner::ScanDouble, {
                                                  {"2.50", 1, 2.5, 4},
                                                  {"1e3", 1, 1.0, 1},
                                                  {" -0.25x", 1, -0.25, 6},
                                                  {"+7", 1, 7.0, 2},
                                                  {".5", 0, 0, 2},
                                                  {"x", 0, 0, 0},
                                                  {"12.", 1, 12.0, 3},
                                              });
    Scan f("3.25");
    float value = 0;
    // ScanFloat narrows the same parse to float.
    EXPECT_EQ(f->ScanFloat(&value), 1);
    EXPECT_FLOAT_EQ(value, 3.25f);
}

TEST(ZDScanner, DoublesByStrtod) {
    // The strtod variant reads exponents: "1e3," yields 1000 and stops at the comma (3). It also
    // skips both leading blanks of "  -2.5". For "7" followed by a non-ASCII unit, only the 7 is
    // taken, leaving the location at 1.
    ExpectDoubleScans(&ZDScanner::ScanDoubleByStrtod,
                      {
                          {"1e3,", 1, 1000.0, 3},
                          {"  -2.5", 1, -2.5, 6},
                          {"abc", 0, 0, 0},
                          // U+0131 would become the byte 0x31 ("1") if cut to its low byte.
                          {"\xC4\xB1"
                           "5",
                           0, 0, 0},
                          {"7\xC4\xB1", 1, 7.0, 1},
                      });
}

TEST(ZDScanner, HexIntegers) {
    // The nine hex digits of "123456789" exceed 32 bits. The expected 0xFFFFFFFF shows the value
    // saturates instead of wrapping, while all nine digits are still consumed. A bare "0x"
    // succeeds with 0 and consumes the prefix. " ff " stops before its trailing blank at 3, and
    // both the 0x and 0X prefixes are accepted.
    struct Case {
        const char* text;
        int ok;
        unsigned value;
        unsigned location;
    } cases[] = {
        {"0x1F", 1, 31, 4},
        {"123456789", 1, 0xFFFFFFFFu, 9},
        {"0x", 1, 0, 2},
        {" ff ", 1, 255, 3},
        {"0XaB", 1, 0xAB, 4},
        {"g", 0, 0, 0},
        {"FFFFFFFF", 1, 0xFFFFFFFFu, 8},
    };
    for (const Case& c : cases) {
        Scan s(c.text);
        // 7 is the sentinel that must survive the failing "g" case.
        unsigned value = 7;
        EXPECT_EQ(s->ScanHexInt(&value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 7u) << c.text;
        EXPECT_EQ(s->GetScanLocation(), c.location) << c.text;
    }
}

TEST(ZDScanner, FixedTexts) {
    CFStringRef comma = MakeString(",");
    Scan s(" \t,rest");
    CFStringRef out = nullptr;
    // ScanString skips both the space and the tab of the default set, unlike the number scans, and
    // ends just past the comma at 3.
    EXPECT_EQ(s->ScanString(comma, &out), 1);
    // The output is the very string passed in, pointer-equal, so it is not released separately.
    EXPECT_EQ(out, comma);
    EXPECT_EQ(s->GetScanLocation(), 3u);
    // At "rest" there is no comma, and a null output pointer is accepted.
    EXPECT_EQ(s->ScanString(comma, nullptr), 0);
    CFRelease(comma);

    CFStringRef width = MakeString("width");
    Scan upper("Width");
    // Matching is case-sensitive, so "width" does not match "Width".
    EXPECT_EQ(upper->ScanString(width, nullptr), 0);
    CFRelease(width);

    CFStringRef brace = MakeString("}");
    Scan empty("}x");
    CFStringRef collected = nullptr;
    // A brace right at the location still succeeds, with an empty collected string.
    EXPECT_EQ(empty->ScanUpToString(brace, &collected), 1);
    EXPECT_EQ(Text(collected), "");
    Scan upTo("  a b}c");
    EXPECT_EQ(upTo->ScanUpToString(brace, &collected), 1);
    EXPECT_EQ(Text(collected), "a b");
    // The brace itself is not consumed: location 5 points at it.
    EXPECT_EQ(upTo->GetScanLocation(), 5u);
    Scan noBrace("abc");
    // With no brace anywhere, the rest of the text is collected and the scan succeeds.
    EXPECT_EQ(noBrace->ScanUpToString(brace, &collected), 1);
    EXPECT_EQ(Text(collected), "abc");
    Scan blanks("   ");
    // After the blanks are skipped nothing remains, so the scan fails.
    EXPECT_EQ(blanks->ScanUpToString(brace, nullptr), 0);
    CFRelease(brace);
}

TEST(ZDScanner, CharacterSets) {
    CFCharacterSetRef spaces = CFCharacterSetGetPredefined(kCFCharacterSetWhitespace);
    CFStringRef out = nullptr;
    Scan words("  word next");
    // Collecting stops at the space after "word", at location 6.
    EXPECT_EQ(words->ScanUpToCharactersFromSet(spaces, &out), 1);
    EXPECT_EQ(Text(out), "word");
    EXPECT_EQ(words->ScanCharactersFromSet(spaces, &out), 0);  // leading blanks are skipped first
    // Location 7 shows that the blank was skipped even though the scan then failed.
    EXPECT_EQ(words->GetScanLocation(), 7u);
    // A null output still advances past "next" to the end.
    EXPECT_EQ(words->ScanUpToCharactersFromSet(spaces, nullptr), 1);
    EXPECT_EQ(words->IsAtEnd(), 1);
}

TEST(ZDScanner, CompleteParseEndsAtTheEnd) {
    // Each step skips the blanks before it, so " 2" after the comma parses. The text is fully
    // consumed only if every step succeeds in this order.
    Scan s("{1, 2}");
    CFStringRef open = MakeString("{"), comma = MakeString(","), close = MakeString("}");
    int a = 0, b = 0;
    EXPECT_EQ(s->ScanString(open, nullptr), 1);
    EXPECT_EQ(s->ScanInt(&a), 1);
    EXPECT_EQ(s->ScanString(comma, nullptr), 1);
    EXPECT_EQ(s->ScanInt(&b), 1);
    EXPECT_EQ(s->ScanString(close, nullptr), 1);
    EXPECT_EQ(s->IsAtEnd(), 1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    CFRelease(open);
    CFRelease(comma);
    CFRelease(close);
}

}  // namespace

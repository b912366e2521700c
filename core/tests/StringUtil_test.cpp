/*
 * Tests the string helpers through small case tables and direct calls, pinning the boundaries:
 * negative or oversized positions, empty and null inputs, bytes above 0x7F, and the return value
 * of each editing call. The formatting tests cover growth of the output buffer and encoding
 * errors, and the quoting test checks its output against CommandLineToArgvW. The random text test
 * only checks layout and that 20 draws are not all equal.
 */
#include "core/StringUtil.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <climits>
#include <set>

namespace {

using Pieces = std::vector<std::string>;

TEST(FormatString, FormatsAndGrowsPastTheFirstBuffer) {
    // "%05.1f" pads to five characters with zeros, so 2.25 prints as "002.2".
    EXPECT_EQ(FormatString("%d-%s-%05.1f", 42, "x", 2.25), "42-x-002.2");
    EXPECT_EQ(FormatString("%lld %llu", -9000000000LL, 18000000000ULL), "-9000000000 18000000000");
    std::string long1(300, 'a');
    std::string long2(5000, 'b');
    EXPECT_EQ(FormatString("%s", long1.c_str()), long1);
    EXPECT_EQ(FormatString("%s|%s", long1.c_str(), long2.c_str()), long1 + "|" + long2);
    EXPECT_EQ(FormatString(nullptr), "");
    EXPECT_EQ(FormatString("%s", ""), "");
    EXPECT_EQ(StringAppendingFormat("base:", "%d", 7), "base:7");

    // The buffer grows to whatever size the text needs, past 64 MiB too.
    std::string huge(64u * 1024 * 1024 + 1, 'h');
    std::string formatted = FormatString("%s", huge.c_str());
    EXPECT_EQ(formatted.size(), huge.size());
    EXPECT_TRUE(formatted == huge);
}

TEST(FormatString, FormatterThatKeepsFailingGivesEmptyText) {
    // A wide character the C locale cannot write is an encoding error.
    EXPECT_EQ(FormatString("%ls", L"\u4e00"), "");
    EXPECT_EQ(FormatString("%ls", L"ok"), "ok");
}

// Sizes below 1000 stay in bytes; from 1000 on the value is divided by 1024, so 1000 gives 0.98 KB
// and 1023 rounds to 1.00 KB. From 100 up one decimal is shown, so 1023999/1024 = 999.999 prints
// as "1000.0 KB" and does not move on to MB; LLONG_MAX/2^60 is about 8.00 EB.
TEST(ByteSizeText, UnitBoundaries) {
    struct Case {
        int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0  B"},          {999, "999  B"},        {1000, "0.98 KB"},    {1023, "1.00 KB"}, {1536, "1.50 KB"},
        {102400, "100.0 KB"}, {1023999, "1000.0 KB"}, {1048576, "1.00 MB"}, {-5, "-5  B"},     {LLONG_MAX, "8.00 EB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ByteSizeText(c.bytes), c.text) << c.bytes;
}

TEST(StringCase, AsciiOnlyAndExactBytesAbove7F) {
    std::string s = "aBc\xE9Z";
    StringToUpper(s);
    EXPECT_EQ(s, "ABC\xE9Z");
    StringToLower(s);
    EXPECT_EQ(s, "abc\xE9z");
    EXPECT_TRUE(StringEqualsNoCase("ABC", "abc"));
    EXPECT_FALSE(StringEqualsNoCase("abc", "abcd"));
    // Bytes above 0x7F are compared exactly, never folded.
    EXPECT_FALSE(StringEqualsNoCase("\xC9", "\xE9"));
    EXPECT_TRUE(StringEqualsNoCase("\xE9", "\xE9"));
    EXPECT_TRUE(StringHasPrefix("Info.plist", "INFO", false));
    EXPECT_FALSE(StringHasPrefix("Info.plist", "INFO", true));
    EXPECT_TRUE(StringHasSuffix("movie.MP4", ".mp4", false));
    EXPECT_FALSE(StringHasSuffix("mp4", "a.mp4", false));
}

TEST(StringPieces, LeftRightMid) {
    EXPECT_EQ(StringLeft("abcdef", 2), "ab");
    EXPECT_EQ(StringLeft("abc", 10), "abc");
    EXPECT_EQ(StringRight("abcdef", 2), "ef");
    EXPECT_EQ(StringRight("abc", 10), "abc");
    EXPECT_EQ(StringMid("abcdef", 2, 3), "cde");
    EXPECT_EQ(StringMid("abcdef", 4, 10), "ef");
    EXPECT_EQ(StringMid("abcdef", 6, 1), "");
}

// Erase returns 0 when nothing is removed and the new length otherwise; a negative start is
// clamped to 0 with the count kept, so (-3, 2) removes "ab", and a count past the end stops at the
// end.
TEST(StringEdits, EraseAndInsert) {
    std::string s = "abcdef";
    EXPECT_EQ(StringErase(s, 6, 1), 0);
    EXPECT_EQ(StringErase(s, 1, 0), 0);
    EXPECT_EQ(s, "abcdef");
    EXPECT_EQ(StringErase(s, -3, 2), 4);
    EXPECT_EQ(s, "cdef");
    EXPECT_EQ(StringErase(s, 2, 100), 2);
    EXPECT_EQ(s, "cd");

    // Insert returns the new length, clamps the position to the ends (99 appends, -1 prepends),
    // and with a null or empty text changes nothing but still returns the length.
    std::string t = "ac";
    EXPECT_EQ(StringInsertCString(t, 1, "b"), 3);
    EXPECT_EQ(StringInsertCString(t, 99, "d"), 4);
    EXPECT_EQ(StringInsertCString(t, -1, ">"), 5);
    EXPECT_EQ(StringInsertCString(t, 0, nullptr), 5);
    EXPECT_EQ(t, ">abcd");
    std::string empty;
    EXPECT_EQ(StringInsert(empty, 7, "xy"), 2);
    EXPECT_EQ(StringInsert(empty, 0, ""), 2);
    EXPECT_EQ(empty, "xy");
}

TEST(StringEdits, TrimAndNewlines) {
    std::string s = " \t\r\nword \x0B\f";
    EXPECT_EQ(StringTrim(s), "word");
    std::string l = "  x ";
    EXPECT_EQ(StringTrimLeft(l), "x ");
    // Only ASCII white space is trimmed, including vertical tab and form feed.
    std::string high = "\xA0x\xA0";  // bytes above 0x7F are never white space
    EXPECT_EQ(StringTrim(high), "\xA0x\xA0");

    // Any run of trailing CR and LF bytes is removed, in any order.
    std::string n = "line\r\n\r";
    StripTrailingNewlines(n);
    EXPECT_EQ(n, "line");
    std::string lf = "\n";
    StripTrailingNewlines(lf);
    EXPECT_EQ(lf, "");
}

TEST(StringSearch, FindAndReplace) {
    // An empty target is not found by StringFind, but StringFindCString finds it at 0, while a
    // null target gives -1.
    EXPECT_EQ(StringFind("abcabc", ""), -1);
    EXPECT_EQ(StringFindCString("abcabc", ""), 0);
    EXPECT_EQ(StringFindCString("abcabc", nullptr), -1);
    EXPECT_EQ(StringFind("abcabc", "ca"), 2);
    EXPECT_EQ(StringFindFrom("abcabc", "abc", 1), 3);
    EXPECT_EQ(StringFindFrom("abcabc", "abc", 10), -1);
    EXPECT_EQ(StringFindCStringFrom("abcabc", "c", 3), 5);

    std::string path = "a/b/c";
    EXPECT_EQ(StringReplaceChar(path, '/', '\\'), 2);
    EXPECT_EQ(path, "a\\b\\c");

    struct Case {
        const char* text;
        const char* target;
        const char* replacement;
        const char* result;
        int count;
    } cases[] = {
        {"aaa", "a", "aa", "aaaaaa", 3}, {"x.y.z", ".", "", "xyz", 2},   {"abc", "", "q", "abc", 0},
        {"abab", "ab", "b", "bb", 2},    {"none", "zz", "y", "none", 0},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(StringReplaceAll(text, c.target, c.replacement), c.count) << c.text;
        EXPECT_EQ(text, c.result) << c.text;
    }
}

TEST(StringSearch, MatchingBracket) {
    // The search starts after the opening bracket and counts depth; here the inner pair sits at 2
    // and 4, so the outer one closes at 6.
    EXPECT_EQ(FindMatchingBracket("(a(b)c)d", '(', ')', 1), 6);
    EXPECT_EQ(FindMatchingBracket("(a(b)c", '(', ')', 1), -1);
    EXPECT_EQ(FindMatchingBracket("|a|", '|', '|', 1), -1);  // equal bytes only ever open
}

// A match must start a word but may end inside it ("cat" matches "Category" at 0, "orld" never
// matches), case is ignored, and an empty word is found at 0.
TEST(StringSearch, WordsInUtf8) {
    struct Case {
        const char* text;
        const char* word;
        int result;
    } cases[] = {
        {"Hello World", "world", 6},
        {"Hello World", "orld", -1},
        {"x1234 abc", "abc", 6},
        {"Category", "cat", 0},
        {"caf\xC3\xA9 bar", "bar", 6},  // a two-byte letter stays inside its word
        {"a\xC3\x97"
         "b",
         "b", 3},  // the multiplication sign separates words
        {"", "a", -1},
        {"", "", 0},
        {"abc", "", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindWordUtf8(c.text, c.word), c.result) << c.text << " / " << c.word;
    EXPECT_EQ(FindWordUtf8(nullptr, "a"), -1);

    // Gives the byte length of the letter at the start of the text, or -1 for a non-letter, a
    // cut-off sequence or empty text.
    EXPECT_EQ(Utf8LetterLength("a"), 1);
    EXPECT_EQ(Utf8LetterLength("1"), -1);
    EXPECT_EQ(Utf8LetterLength("\xC3\x89"), 2);
    EXPECT_EQ(Utf8LetterLength("\xC3\xB7"), -1);
    EXPECT_EQ(Utf8LetterLength("\xCA\xAF"), 2);
    EXPECT_EQ(Utf8LetterLength("\xCA\xB0"), -1);
    EXPECT_EQ(Utf8LetterLength("\xC4"), -1);
    EXPECT_EQ(Utf8LetterLength(""), -1);
}

// Empty pieces are dropped, an empty separator leaves the text whole, and the output vector is
// cleared before filling.
TEST(StringSplitJoin, SplitDropsEmptyPieces) {
    struct Case {
        const char* text;
        const char* separator;
        Pieces pieces;
    } cases[] = {
        {",a,,b,", ",", {"a", "b"}}, {"a, b", ", ", {"a", "b"}}, {"", ",", {}},
        {"abc", ",", {"abc"}},       {"abc", "", {"abc"}},
    };
    for (const Case& c : cases) {
        Pieces out = {"stale"};
        EXPECT_EQ(StringSplit(c.text, c.separator, out), int(c.pieces.size())) << c.text;
        EXPECT_EQ(out, c.pieces) << c.text;
    }
}

// Empty pieces are kept, max caps the piece count with the last piece taking the rest (2 on
// "a::b::" gives "a" and "b::"), 0 means no cap, and empty text gives one empty piece.
TEST(StringSplitJoin, SplitLimitKeepsEmptyPieces) {
    struct Case {
        const char* text;
        const char* separator;
        int max;
        Pieces pieces;
    } cases[] = {
        {"a,b,c", ",", 2, {"a", "b,c"}},
        {"a,,b,", ",", 0, {"a", "", "b", ""}},
        {"a,b,c", ",", 1, {"a,b,c"}},
        {"a,b,c", ",", 5, {"a", "b", "c"}},
        {"", ",", 0, {""}},
        {"abc", "", 0, {"abc"}},
        {"a::b::", "::", 2, {"a", "b::"}},
    };
    for (const Case& c : cases) {
        Pieces out = {"stale"};
        EXPECT_EQ(StringSplitLimitInto(c.text, c.separator, c.max, out), int(c.pieces.size())) << c.text;
        EXPECT_EQ(out, c.pieces) << c.text;
        EXPECT_EQ(StringSplitLimit(c.text, c.separator, c.max), c.pieces) << c.text;
    }
}

TEST(StringSplitJoin, Join) {
    EXPECT_EQ(StringJoin({"a", "b"}, ", "), "a, b");
    EXPECT_EQ(StringJoin({}, ", "), "");
    EXPECT_EQ(StringJoin({"only"}, ";"), "only");
    EXPECT_EQ(StringJoin({"a", "b"}, ""), "ab");
    std::string out = "stale";
    StringJoinInto({}, ",", out);
    EXPECT_EQ(out, "");
}

// Integers may have surrounding spaces and one leading minus, but no plus sign.
TEST(StringTests, IntegersAndRandomText) {
    struct Case {
        const char* text;
        bool isInteger;
        bool isUnsigned;
    } cases[] = {
        {" -12 ", true, false}, {"-", false, false}, {"1 2", false, false}, {"-12", true, false},
        {"007", true, true},    {"", false, false},  {"+1", false, false},  {"12a", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringIsInteger(c.text), c.isInteger) << c.text;
        EXPECT_EQ(StringIsUnsignedInteger(c.text), c.isUnsigned) << c.text;
    }

    std::set<std::string> seen;
    for (int i = 0; i < 20; i++) {
        std::string text = "stale";
        RandomHexText(text);
        ASSERT_EQ(text.size(), 36u);
        for (size_t k = 0; k < text.size(); k++) {
            // The 36 characters are groups of 8, 4, 4, 4 and 12 uppercase hex digits joined by
            // dashes at 8, 13, 18 and 23.
            if (k == 8 || k == 13 || k == 18 || k == 23)
                EXPECT_EQ(text[k], '-');
            else
                EXPECT_TRUE(isdigit((unsigned char)text[k]) || (text[k] >= 'A' && text[k] <= 'F')) << text;
        }
        seen.insert(text);
    }
    EXPECT_GT(seen.size(), 1u);
}

// Every argument is quoted, even without spaces; backslashes are doubled only before a quote or
// the closing quote, so "C:\dir\" ends in four backslashes and a quote.
TEST(QuoteCommandLineArgument, FollowsWindowsRules) {
    struct Case {
        const char* argument;
        const char* quoted;
    } cases[] = {
        {"a\"b\\", "\"a\\\"b\\\\\""},
        {"C:\\dir", "\"C:\\dir\""},
        {"C:\\dir\\", "\"C:\\dir\\\\\""},
        {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
        {"", "\"\""},
        {"two words", "\"two words\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuoteCommandLineArgument(c.argument), c.quoted) << c.argument;

    // What the platform's own parser reads back is the argument itself.
    for (const char* argument : {"C:\\dir", "C:\\dir\\", "a\"b\\", "x\\\\\"y z", "plain"}) {
        std::string line = "prog " + QuoteCommandLineArgument(argument);
        // Each byte is widened on its own, which works because every argument here is ASCII.
        std::wstring wide(line.begin(), line.end());
        int count = 0;
        LPWSTR* argv = CommandLineToArgvW(wide.c_str(), &count);
        ASSERT_NE(argv, nullptr);
        ASSERT_EQ(count, 2) << line;
        std::string back;
        for (const wchar_t* p = argv[1]; *p; p++)
            back += char(*p);
        LocalFree(argv);
        EXPECT_EQ(back, argument) << line;
    }
}

}  // namespace

#include "services/WideFormat.h"

#include <gtest/gtest.h>

TEST(FormatWString, WideStringArgumentsAndNumbers) {
    // "%s" in a wide format takes a wide string, "%hs" a narrow one.
    EXPECT_EQ(FormatWString(L"%s %s \"%s\" %s", L"Status:", L"Create the", L"a.xml", L"File"),
              L"Status: Create the \"a.xml\" File");
    EXPECT_EQ(FormatWString(L"%hs|%d", "narrow", 42), L"narrow|42");
    EXPECT_EQ(FormatWString(L"%010lld", 42LL), L"0000000042");
    EXPECT_EQ(FormatWString(L"%00.3lf%% ", 5.0), L"5.000% ");
    EXPECT_EQ(FormatWString(L"%s", L"\u00e9\u4e2d"), L"\u00e9\u4e2d");
    EXPECT_EQ(FormatWString(L""), L"");
}

TEST(FormatWString, NullFormatGivesEmpty) { EXPECT_EQ(FormatWString(nullptr), L""); }

TEST(FormatWString, TextsAroundTheFirstBufferSize) {
    // 2047 characters fit the first buffer with the terminator; longer texts
    // need the buffer to grow, once or several times.
    for (size_t len : {size_t(2046), size_t(2047), size_t(2048), size_t(2049), size_t(4096), size_t(100000)}) {
        std::wstring arg(len, L'x');
        arg[len - 1] = L'y';
        std::wstring s = FormatWString(L"%s", arg.c_str());
        EXPECT_EQ(s, arg) << len;
        std::wstring t = FormatWString(L"<%s>", arg.c_str());
        EXPECT_EQ(t, L"<" + arg + L">") << len;
    }
}

TEST(ReplaceAllInWString, Cases) {
    struct Case {
        const wchar_t* text;
        const wchar_t* target;
        const wchar_t* replacement;
        const wchar_t* expected;
        int count;
    } cases[] = {
        {L"aaa", L"a", L"ab", L"ababab", 3},  // the replacement is never searched again
        {L"", L"a", L"b", L"", 0},
        {L"abc", L"", L"x", L"abc", 0},  // an empty target replaces nothing
        {L"a.b.c", L".", L"", L"abc", 2},
        {L"xyxyx", L"xyx", L"Z", L"Zyx", 1},  // matches do not overlap
        {L"hello", L"world", L"x", L"hello", 0},
        {L"%s%s", L"%s", L"%%s", L"%%s%%s", 2},
    };
    for (const Case& c : cases) {
        std::wstring text = c.text;
        EXPECT_EQ(ReplaceAllInWString(text, c.target, c.replacement), c.count) << c.text;
        EXPECT_EQ(text, c.expected) << c.text;
    }
}

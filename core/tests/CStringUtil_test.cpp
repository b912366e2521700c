/*
 * Tests the C-string helpers. These cover ANSI, wide and UTF-8 conversions that return heap
 * strings for the caller to free, printf-style formatting that must return the whole result
 * however long, and length counts with an upper bound. Null inputs give nullptr or -1. The Free
 * functions take the pointer's address and set it to nullptr, so calling them again does nothing.
 */
#include "core/CStringUtil.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <string>

TEST(CStringUtil, ConversionsOfNullAndEmpty) {
    EXPECT_EQ(nullptr, WideToAnsiCString(nullptr));
    EXPECT_EQ(nullptr, AnsiToWideCString(nullptr));
    char* narrow = nullptr;
    // The UTF-8 converters return -1 for a null source or a null output pointer, and 0 on success.
    EXPECT_EQ(-1, ConvertWideToUtf8CString(nullptr, &narrow));
    EXPECT_EQ(-1, ConvertWideToUtf8CString(L"x", nullptr));
    wchar_t* wide = nullptr;
    EXPECT_EQ(-1, ConvertUtf8ToWideCString(nullptr, 3, &wide));

    char* empty = WideToAnsiCString(L"");
    ASSERT_NE(nullptr, empty);
    EXPECT_STREQ("", empty);
    FreeCString(&empty);
    EXPECT_EQ(nullptr, empty);
    FreeCString(&empty);  // already nullptr: nothing happens
    FreeCString(nullptr);

    wchar_t* emptyWide = AnsiToWideCString("");
    ASSERT_NE(nullptr, emptyWide);
    EXPECT_STREQ(L"", emptyWide);
    FreeWideCString(&emptyWide);
    EXPECT_EQ(nullptr, emptyWide);
}

TEST(CStringUtil, ConversionsOfText) {
    struct Case {
        const char* bytes;
        size_t count;
        const wchar_t* wide;
    };
    // The count is a byte count, not a search for a terminator: "abc" with 2 gives "ab". A
    // byte-order mark at the start is dropped, so the 3 bytes of a lone mark give empty text.
    const Case utf8Cases[] = {
        {"\xEF\xBB\xBF"
         "A",
         4, L"A"},          // byte-order mark dropped
        {"abc", 2, L"ab"},  // exactly the byte count
        {"\xC3\xA9t\xC3\xA9", 6, L"\xe9t\xe9"},
        {"\xEF\xBB\xBF", 3, L""},
    };
    for (const Case& c : utf8Cases) {
        wchar_t* wide = nullptr;
        ASSERT_EQ(0, ConvertUtf8ToWideCString(c.bytes, c.count, &wide)) << c.bytes;
        EXPECT_STREQ(c.wide, wide) << c.bytes;
        free(wide);
    }

    char* utf8 = nullptr;
    // U+00E9 takes 2 UTF-8 bytes and U+4E2D takes 3, 5 in all.
    ASSERT_EQ(0, ConvertWideToUtf8CString(L"\xe9\x4e2d", &utf8));
    EXPECT_STREQ("\xC3\xA9\xE4\xB8\xAD", utf8);
    FreeUtf8CString((void**)&utf8);
    EXPECT_EQ(nullptr, utf8);

    // Outside the system code page (1252 here): the substitute character.
    char* ansi = WideToAnsiCString(L"a\x4e2d\xe9");
    ASSERT_NE(nullptr, ansi);
    EXPECT_STREQ("a?\xe9", ansi);
    FreeAnsiCString(&ansi);
    // Bytes the code page holds convert back to the same wide characters.
    wchar_t* back = AnsiToWideCString("a\xe9");
    EXPECT_STREQ(L"a\xe9", back);
    SafeFree(back);
    SafeFree(nullptr);
}

TEST(CStringUtil, FormattingGrowsToTheWholeResult) {
    char* small = FormatCString("%d-%s", 42, "x");
    EXPECT_STREQ("42-x", small);
    free(small);
    EXPECT_EQ(nullptr, FormatCString(nullptr));

    // The lengths go from just below 32768 to far beyond it. The last character differs from the
    // rest, so a result cut short fails the check on its final character as well as on its length.
    const size_t lengths[] = {32767, 32768, 40000, 200000};
    for (size_t length : lengths) {
        std::string text(length, 'a');
        text.back() = 'z';
        char* formatted = FormatCString("%s", text.c_str());
        ASSERT_NE(nullptr, formatted) << length;
        EXPECT_EQ(length, strlen(formatted));
        EXPECT_EQ('z', formatted[length - 1]);
        free(formatted);

        std::wstring wideText(length, L'b');
        wideText.back() = L'y';
        wchar_t* wide = FormatWCString(L"%s", wideText.c_str());  // "%s" takes a wide string
        ASSERT_NE(nullptr, wide) << length;
        EXPECT_EQ(length, wcslen(wide));
        EXPECT_EQ(L'y', wide[length - 1]);
        free(wide);
    }

    // In the wide formatter %s takes a wide string and %hs a narrow one.
    wchar_t* mixed = FormatWCString(L"%s/%hs/%d", L"w", "n", 7);
    EXPECT_STREQ(L"w/n/7", mixed);
    free(mixed);
    EXPECT_EQ(nullptr, FormatWCString(nullptr));
}

TEST(CStringUtil, BoundedLengths) {
    EXPECT_EQ(0u, CStringLengthBounded(nullptr, 5));
    // The bound caps the count: 6 characters with a bound of 3 give 3, and a null string gives 0.
    EXPECT_EQ(3u, CStringLengthBounded("abcdef", 3));
    EXPECT_EQ(6u, CStringLengthBounded("abcdef", 100));
    EXPECT_EQ(0u, WCStringLengthBounded(nullptr, 5));
    EXPECT_EQ(2u, WCStringLengthBounded(L"ab", 9));
    SleepMilliseconds(0);
}

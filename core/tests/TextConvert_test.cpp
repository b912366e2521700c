/*
 * Checks the converters between UTF-8, the system ANSI code page and wide strings by calling each
 * one through a table of function pointers. Every direction must turn null, empty and ASCII input
 * into the plain result, round-trip UTF-8 through UTF-16, and replace bad UTF-8 rather than reject
 * it. Results tied to one code page run only when the system code page is 1252.
 */
#include "core/TextConvert.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

// Pairs a label for SCOPED_TRACE with a converter, so a failure inside the shared loop names the
// function that caused it.
struct NarrowCase {
    const char* name;
    std::string (*convert)(const char*);
};

struct WideCase {
    const char* name;
    std::string (*convert)(const wchar_t*);
};

const NarrowCase kNarrowToNarrow[] = {
    {"Utf8ToAnsi", Utf8ToAnsi},
    {"AnsiToUtf8", AnsiToUtf8},
    {"Utf8StringFromAnsi", Utf8StringFromAnsi},
};

const WideCase kWideToNarrow[] = {
    {"WideToUtf8", WideToUtf8},
    {"WideToAnsi", WideToAnsi},
    {"Utf8StringFromWide", Utf8StringFromWide},
};

// Holds no names, so failures in its loop carry no trace label.
std::wstring (*const kNarrowToWide[])(const char*) = {Utf8ToWide, AnsiToWide};

}  // namespace

TEST(TextConvert, NullEmptyAndAsciiInEveryDirection) {
    for (const NarrowCase& c : kNarrowToNarrow) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ("", c.convert(nullptr));
        EXPECT_EQ("", c.convert(""));
        EXPECT_EQ("abc", c.convert("abc"));
    }
    for (const WideCase& c : kWideToNarrow) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ("", c.convert(nullptr));
        EXPECT_EQ("", c.convert(L""));
        EXPECT_EQ("abc", c.convert(L"abc"));
    }
    for (auto convert : kNarrowToWide) {
        EXPECT_EQ(L"", convert(nullptr));
        EXPECT_EQ(L"", convert(""));
        EXPECT_EQ(L"abc", convert("abc"));
    }
}

TEST(TextConvert, Utf8RoundTripThroughWide) {
    // U+00FC, U+4E2D, U+1F600 (a surrogate pair in UTF-16)
    const char* utf8 = "\xC3\xBC\xE4\xB8\xAD\xF0\x9F\x98\x80";
    std::wstring wide = Utf8ToWide(utf8);
    // The emoji appears as two wchar_t units because wchar_t is 16 bits on Windows, and converting
    // back must join them into the same four UTF-8 bytes.
    EXPECT_EQ(std::wstring(L"\u00FC\u4E2D\xD83D\xDE00"), wide);
    EXPECT_EQ(utf8, WideToUtf8(wide.c_str()));
}

TEST(TextConvert, InvalidUtf8IsReplacedNotRefused) {
    // The literal is split after the escape because a hex escape swallows every following hex
    // digit, and "b" is one.
    std::wstring wide = Utf8ToWide(
        "a\xFF"
        "b");
    ASSERT_FALSE(wide.empty());
    EXPECT_EQ(L'a', wide.front());
    EXPECT_EQ(L'b', wide.back());
    EXPECT_EQ(std::wstring::npos, wide.find(L'\xFF'));
    EXPECT_FALSE(Utf8ToAnsi("a\xFF"
                            "b")
                     .empty());
}

TEST(TextConvert, SystemCodePage1252) {
    // Results depend on the system code page, so the test skips itself on any other page.
    if (GetACP() != 1252)
        GTEST_SKIP() << "system code page is not 1252";
    // Characters outside the code page become its default character.
    EXPECT_EQ("x?y", WideToAnsi(L"x\u4E2Dy"));
    EXPECT_EQ("x?y", Utf8ToAnsi("x\xE4\xB8\xADy"));
    // Letters that the code page holds survive both ways.
    const char* ansi =
        "Gr\xFC\xDF"
        "e \x80";
    std::string utf8 = AnsiToUtf8(ansi);
    EXPECT_EQ(
        "Gr\xC3\xBC\xC3\x9F"
        "e \xE2\x82\xAC",
        utf8);
    EXPECT_EQ(ansi, Utf8ToAnsi(utf8.c_str()));
    EXPECT_EQ(
        L"Gr\u00FC\u00DF"
        L"e \u20AC",
        AnsiToWide(ansi));
    EXPECT_EQ(utf8, Utf8StringFromAnsi(ansi));
}

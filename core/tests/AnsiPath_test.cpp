/*
 * Checks WideToAnsiPathVia, which turns a wide path into a narrow path for the system code page.
 * It returns the plain narrow form when the code page holds the whole path, otherwise a short-name
 * form from the given short-path function, and otherwise an empty string. Real folders made in a
 * scratch folder supply names inside and outside the code page. Two local functions act as a
 * volume without short names and as a call that fails. A short-form result is checked by widening
 * it back, expanding it to long names and comparing it name by name.
 */
#include "core/AnsiPath.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "core/TextConvert.h"
#include "tests/support/TestFiles.h"

namespace {

using testfiles::ScratchFolder;

// What a volume without short names does: every name comes back long.
DWORD WINAPI LongNamesOnly(LPCWSTR longPath, LPWSTR shortPath, DWORD units) {
    // Follows the short-path call's size rule: when the buffer of units is too small, it returns
    // the size needed including the terminator, otherwise it copies and returns the length without
    // it. For a 10-character path, units = 10 gives 11.
    DWORD length = DWORD(wcslen(longPath));
    if (units <= length)
        return length + 1;
    wcscpy(shortPath, longPath);
    return length;
}

// Fails the way the system call does, returning zero with ERROR_ACCESS_DENIED set, so the
// converter sees a short form that could not be made.
DWORD WINAPI NoShortForm(LPCWSTR, LPWSTR, DWORD) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
}

// The names of a path, split at each backslash.
std::vector<std::wstring> Names(const std::wstring& path) {
    // std::getline with a backslash as delimiter gives each name in turn. A drive such as "C:"
    // stays the first name, and a trailing backslash adds no empty name.
    std::vector<std::wstring> names;
    std::wistringstream parts(path);
    for (std::wstring name; std::getline(parts, name, L'\\');)
        names.push_back(name);
    return names;
}

// Any unit at or above 0x80 counts as non-ASCII. Short names replacing names the code page cannot
// hold are expected to pass this test.
bool IsAscii(const std::wstring& text) {
    for (wchar_t c : text) {
        if (c >= 0x80)
            return false;
    }
    return true;
}

std::wstring LongForm(const std::wstring& path) {
    wchar_t buffer[1024] = {};
    DWORD length = GetLongPathNameW(path.c_str(), buffer, 1024);
    return length && length < 1024 ? std::wstring(buffer) : std::wstring(L"<none>");
}

enum class Expect {
    kAsItIs,     // the code page holds the path: its plain narrow form
    kShortForm,  // names the same file, with short names only where needed
    kRefused,    // empty
};

}  // namespace

TEST(AnsiPath, NarrowsThroughTheShortFormOrRefuses) {
    ScratchFolder scratch(L"lumo-ansipath");
    // "Réunion café" the code page holds; "Réunion 録画" it cannot; "Ā" it
    // would turn into the look-alike "A", another folder.
    const std::wstring outside = scratch.Wide(L"R\u00e9union \u9332\u753b");
    const std::wstring lookAlike = scratch.Wide(L"\u0100");
    const std::wstring latin = scratch.Wide(L"R\u00e9union caf\u00e9");
    // The folders must exist on disk: the real short-path call can only name existing files, which
    // is why a missing path outside the code page is refused.
    for (const std::wstring& folder : {outside, lookAlike, latin})
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(testfiles::WriteFileBytes(outside + L"\\Info.plist", "<plist/>"));

    struct Case {
        const char* what;
        std::wstring path;
        ShortPathNameFunction shortPathName;
        Expect expect;
    };
    // The plain form is expected whenever the code page holds the path, whether it exists or not
    // and even with no short-path function. A path outside the code page needs a short form, so it
    // is refused when the path is missing, when the volume answers with long names, when the call
    // fails or when no function is given.
    const Case cases[] = {
        {"an empty path", L"", GetShortPathNameW, Expect::kRefused},
        {"an ASCII path that does not exist", L"C:\\no\\such\\thing", GetShortPathNameW, Expect::kAsItIs},
        {"a folder the code page holds", latin, GetShortPathNameW, Expect::kAsItIs},
        {"a missing one the code page holds", latin + L" (gone)\\Info.plist", GetShortPathNameW, Expect::kAsItIs},
        {"the code page's folder, never asked for a short form", latin, nullptr, Expect::kAsItIs},
        {"a folder outside the code page", outside, GetShortPathNameW, Expect::kShortForm},
        {"a file in it", outside + L"\\Info.plist", GetShortPathNameW, Expect::kShortForm},
        {"a folder with a look-alike", lookAlike, GetShortPathNameW, Expect::kShortForm},
        {"a missing path outside the code page", outside + L" (gone)\\Info.plist", GetShortPathNameW, Expect::kRefused},
        {"a missing path with a look-alike", lookAlike + L" (gone)", GetShortPathNameW, Expect::kRefused},
        {"a volume without short names", outside + L"\\Info.plist", LongNamesOnly, Expect::kRefused},
        {"a short form that fails", outside, NoShortForm, Expect::kRefused},
        {"no short form asked", outside, nullptr, Expect::kRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string narrow = WideToAnsiPathVia(c.path.c_str(), c.shortPathName);
        switch (c.expect) {
        case Expect::kAsItIs: EXPECT_EQ(narrow, WideToAnsi(c.path.c_str())); break;
        case Expect::kRefused: EXPECT_EQ(narrow, ""); break;
        case Expect::kShortForm: {
            // The result is widened back before the empty check. The assertion on the next line
            // stops the case before anything relies on an empty result.
            std::wstring back = AnsiToWide(narrow.c_str());
            ASSERT_FALSE(narrow.empty());
            EXPECT_TRUE(CodePageHolds(back)) << narrow;
            // Expanding back to the long form shows that the short form names the same file as the
            // input.
            EXPECT_EQ(LongForm(back), c.path) << narrow;
            // Each name the code page holds stays; only the others are short.
            std::vector<std::wstring> longNames = Names(c.path), names = Names(back);
            ASSERT_EQ(names.size(), longNames.size()) << narrow;
            for (size_t i = 0; i < names.size(); i++) {
                if (CodePageHolds(longNames[i]))
                    EXPECT_EQ(names[i], longNames[i]) << i;
                else
                    EXPECT_TRUE(IsAscii(names[i]) && names[i] != longNames[i]) << testfiles::Utf8(names[i]);
            }
            break;
        }
        }
    }
    // Besides the paths, CodePageHolds treats empty text as held and rejects U+0100, whose narrow
    // form would be a different character.
    EXPECT_TRUE(CodePageHolds(L"R\u00e9union caf\u00e9"));
    EXPECT_TRUE(CodePageHolds(L""));
    EXPECT_FALSE(CodePageHolds(L"R\u00e9union \u9332\u753b"));
    EXPECT_FALSE(CodePageHolds(L"\u0100"));
    // A null path gives an empty string from both the plain and the explicit form.
    EXPECT_EQ(WideToAnsiPath(nullptr), "");
    EXPECT_EQ(WideToAnsiPathVia(nullptr, GetShortPathNameW), "");
    // The plain form of the call asks the volume.
    EXPECT_EQ(WideToAnsiPath(outside.c_str()), WideToAnsiPathVia(outside.c_str(), GetShortPathNameW));
}

/*
 * Table-driven tests of the path helpers on backslash-separated Windows paths held in CFStrings.
 * Each helper takes a CFTypeRef and gives a new string, or null when an argument is null or not a
 * string. Str wraps each result so it is released at the end of its loop pass. Separate cases
 * check the fixed unit buffer the append members use, long strings read in place, splitting into
 * components, and the file system representation copies.
 */
#include "core/ZDPath.h"

#include <gtest/gtest.h>

#include <string>

#include "core/CFRef.h"
#include "core/tests/CFTestHelp.h"

namespace {

using Str = CFRef<CFStringRef>;

struct OneArgCase {
    const char* path;
    const char* result;
};

struct TwoArgCase {
    const char* first;
    const char* second;
    const char* result;
};

// Builds the input, runs the function and compares its text. Str takes over both strings, so each
// pass releases its own.
void ExpectOneArg(CFStringRef (*function)(CFTypeRef), const OneArgCase* cases, size_t count) {
    for (size_t i = 0; i < count; i++) {
        Str in(NewString(cases[i].path));
        Str out(function(in));
        EXPECT_EQ(TextOf(out), cases[i].result) << "input: " << cases[i].path;
    }
}

// Takes the row count from the array's own size.
template <size_t N>
void ExpectOneArg(CFStringRef (*function)(CFTypeRef), const OneArgCase (&cases)[N]) {
    ExpectOneArg(function, cases, N);
}

template <size_t N>
void ExpectTwoArgs(CFStringRef (*function)(CFTypeRef, CFTypeRef), const TwoArgCase (&cases)[N]) {
    for (const TwoArgCase& c : cases) {
        Str first(NewString(c.first));
        Str second(NewString(c.second));
        Str out(function(first, second));
        EXPECT_EQ(TextOf(out), c.result) << "input: " << c.first << " | " << c.second;
    }
}

// Absolute means an ASCII letter then a colon. "z:rel" counts even with nothing after the colon's
// backslash, but a digit or a non-ASCII lead byte before the colon does not, nor does a leading
// backslash.
TEST(ZDPath, IsAbsolute) {
    struct {
        const char* text;
        int result;
    } cases[] = {{"C:\\x", 1}, {"C:", 1},   {"z:rel", 1}, {"C", 0},
                 {"\\dir", 0}, {"1:\\", 0}, {"", 0},      {"\xc3\xa9:\\", 0}};
    for (auto& c : cases) {
        Str s(NewString(c.text));
        EXPECT_EQ(ZDPathIsAbsolute(s), c.result) << c.text;
    }
    EXPECT_EQ(ZDPathIsAbsolute(nullptr), 0);
    // A number gives 0, the same as a relative path.
    CFRef<CFNumberRef> number(NewNumber(3));
    EXPECT_EQ(ZDPathIsAbsolute(number), 0);
}

TEST(ZDPath, LastComponentKeepsTextWithoutInnerBackslash) {
    // A trailing backslash is dropped only when another backslash comes before it. "C:\dir\" gives
    // "dir", while "dir\" and roots come back whole. In "a\b\\" only one trailing backslash goes,
    // leaving "b\".
    const OneArgCase cases[] = {
        {"C:\\dir\\file.txt", "file.txt"},
        {"C:\\dir\\", "dir"},
        {"dir\\", "dir\\"},
        {"", ""},
        {"file", "file"},
        {"C:\\", "C:\\"},
        {"\\", "\\"},
        {"a\\\\", "a\\\\"},
        {"a\\b\\\\", "b\\"},
        {"\\\\server\\share", "share"},
    };
    ExpectOneArg(ZDPathLastComponent, cases);
}

TEST(ZDPath, Extension) {
    // The extension is read from the last component after one trailing backslash is dropped. A dot
    // in a folder name does not count, a trailing dot gives "", and a leading dot counts.
    const OneArgCase cases[] = {
        {"a\\b.txt", "txt"},     {"a.b\\c", ""}, {"a\\b.tar.gz", "gz"}, {"name.", ""}, {"C:\\dir\\movie.MP4\\", "MP4"},
        {".profile", "profile"}, {"", ""},       {"noext", ""},
    };
    ExpectOneArg(ZDPathExtension, cases);
}

TEST(ZDPath, DeleteLastComponent) {
    // Drops one trailing backslash, then the last component together with the backslash before it.
    // A root or a single component leaves "".
    const OneArgCase cases[] = {
        {"C:\\dir\\file", "C:\\dir"},
        {"C:\\dir\\", "C:"},
        {"\\file", ""},
        {"file", ""},
        {"\\", ""},
        {"", ""},
        {"C:\\", ""},
        {"a\\b\\c\\", "a\\b"},
    };
    ExpectOneArg(ZDPathDeleteLastComponent, cases);
}

TEST(ZDPath, DeleteExtensionTreatsTrailingDotAsSeparator) {
    // Unlike Extension, a leading-dot name after a backslash is kept whole, while a bare ".txt"
    // empties. A trailing backslash is dropped together with the extension.
    const OneArgCase cases[] = {
        {"name.txt", "name"},
        {"name.", "name"},
        {".txt", ""},
        {"C:\\dir\\.profile", "C:\\dir\\.profile"},
        {"C:\\dir\\file.txt\\", "C:\\dir\\file"},
        {"C:\\dir.x\\file", "C:\\dir.x\\file"},
        {"a.b.c", "a.b"},
        {"name", "name"},
        {"\\", "\\"},
        {"", ""},
    };
    ExpectOneArg(ZDPathDeleteExtension, cases);
}

TEST(ZDPath, AppendComponentKeepsLeadingBackslashOfComponent) {
    // A backslash is put in unless the path already ends in one. A trailing backslash of the
    // component is dropped but a leading one is kept, which gives a doubled separator. An empty
    // side yields the other side, and "C:" gets a backslash too.
    const TwoArgCase cases[] = {
        {"C:\\dir", "file", "C:\\dir\\file"},
        {"C:\\dir\\", "file", "C:\\dir\\file"},
        {"C:\\dir", "sub\\", "C:\\dir\\sub"},
        {"", "file", "file"},
        {"C:\\dir", "\\file", "C:\\dir\\\\file"},
        {"C:\\dir", "", "C:\\dir"},
        {"C:", "x", "C:\\x"},
    };
    ExpectTwoArgs(ZDPathAppendComponent, cases);
}

TEST(ZDPath, AppendExtensionDropsTrailingBackslashKeepsLeadingDot) {
    // A dot is always put in, even before a leading dot or an empty extension. A trailing
    // backslash of the path is dropped first.
    const TwoArgCase cases[] = {
        {"name", "txt", "name.txt"}, {"dir\\", "txt", "dir.txt"}, {"name", ".txt", "name..txt"},
        {"", "txt", ".txt"},         {"a.b", "", "a.b."},
    };
    ExpectTwoArgs(ZDPathAppendExtension, cases);
}

// A non-string component gives a mutable copy of the path, and a non-string path leaves the second
// argument alone. With both unusable, AppendComponent gives null. AppendExtension gives null
// whenever either argument is not a string.
TEST(ZDPath, AppendMembersWithNonStringArguments) {
    Str path(NewString("C:\\dir"));
    CFRef<CFNumberRef> number(NewNumber(1));
    Str out1(ZDPathAppendComponent(path, nullptr));
    EXPECT_EQ(TextOf(out1), "C:\\dir");
    EXPECT_TRUE(__CFStringIsMutable(out1));
    Str out2(ZDPathAppendComponent(number, path));
    EXPECT_EQ(TextOf(out2), "C:\\dir");
    EXPECT_EQ(ZDPathAppendComponent(nullptr, number), (CFStringRef) nullptr);
    EXPECT_EQ(ZDPathAppendExtension(path, nullptr), (CFStringRef) nullptr);
    EXPECT_EQ(ZDPathAppendExtension(number, path), (CFStringRef) nullptr);
    CFStringRef (*scanners[])(CFTypeRef) = {ZDPathLastComponent, ZDPathExtension, ZDPathDeleteLastComponent,
                                            ZDPathDeleteExtension};
    for (auto scan : scanners) {
        EXPECT_EQ(scan(nullptr), (CFStringRef) nullptr);
        EXPECT_EQ(scan(number), (CFStringRef) nullptr);
    }
}

// The joined text must stay below 1040 units: at the limit the append members
// fall back (a copy of the path, or nullptr for the extension).
TEST(ZDPath, AppendAtTheBufferLimit) {
    // base is 1003 units. With the 1040 limit, the first row joins 1003 + 1 + 35 = 1039 units, and
    // the second reaches 1040 and falls back.
    const int limit = ZD_PATH_MAX_UNITS;
    std::string base = "C:\\" + std::string(1000, 'a');
    struct {
        int componentLength;
        bool joined;
    } cases[] = {{limit - (int)base.size() - 2, true}, {limit - (int)base.size() - 1, false}, {limit, false}};
    Str path(NewString(base.c_str()));
    for (auto& c : cases) {
        std::string part(c.componentLength, 'b');
        Str component(NewString(part.c_str()));
        Str appended(ZDPathAppendComponent(path, component));
        // On fallback the component form gives back the path's text unchanged.
        EXPECT_EQ(TextOf(appended), c.joined ? base + "\\" + part : base) << c.componentLength;
        Str extended(ZDPathAppendExtension(path, component));
        if (c.joined)
            EXPECT_EQ(TextOf(extended), base + "." + part);
        else
            EXPECT_EQ(extended.get(), (CFStringRef) nullptr) << c.componentLength;
    }
}

// Strings beyond the copy buffer still work where the library gives its units directly.
TEST(ZDPath, LongStringsWithDirectUnits) {
    // More than 3500 units, well past the copy buffer.
    std::string name(1500, 'n');
    std::string longPath = "C:\\" + std::string(2000, 'd') + "\\" + name + ".ext";
    Str path(NewString(longPath.c_str()));
    // Stops the test if the library does not expose the units directly, because then the direct
    // path would not be exercised.
    ASSERT_NE(CFStringGetCharactersPtr(path), (const UniChar*)nullptr);
    Str last(ZDPathLastComponent(path));
    EXPECT_EQ(TextOf(last), name + ".ext");
    Str extension(ZDPathExtension(path));
    EXPECT_EQ(TextOf(extension), "ext");
    EXPECT_EQ(ZDPathIsAbsolute(path), 1);
}

TEST(ZDPath, Components) {
    // Splits at every backslash. The doubled backslash gives an empty part and the trailing one an
    // empty last part, five parts in all.
    Str path(NewString("C:\\a\\\\b\\"));
    CFRef<CFArrayRef> parts(ZDPathComponents(path));
    EXPECT_EQ(TextsOf(parts), Strings({"C:", "a", "", "b", ""}));
    Str slashed(NewString("a/b"));
    CFRef<CFArrayRef> bySlash(ZDPathComponentsWithSeparator(slashed, CFSTR("/")));
    EXPECT_EQ(TextsOf(bySlash), Strings({"a", "b"}));
    // A null separator falls back to the backslash and gives the same five parts.
    CFRef<CFArrayRef> byDefault(ZDPathComponentsWithSeparator(path, nullptr));
    EXPECT_EQ(TextsOf(byDefault).size(), 5u);
    EXPECT_EQ(ZDPathComponents(nullptr), (CFArrayRef) nullptr);
}

TEST(ZDPath, FileSystemRepresentation) {
    Str path(NewString("C:\\R\xc3\xa9p\\f.txt"));
    char* copy = nullptr;
    // The copy is heap memory that ZDFreeAndClear frees and nulls. That call returns 1 even when
    // the pointer is already null, and also when given a null pointer-to-pointer.
    ASSERT_EQ(ZDStringCopyFileSystemRepresentation(path, &copy), 1);
    ASSERT_NE(copy, (char*)nullptr);
    char buffer[64];
    ASSERT_TRUE(ZDStringGetFileSystemRepresentation(path, buffer, sizeof buffer));
    EXPECT_STREQ(copy, buffer);
    EXPECT_EQ(ZDFreeAndClear(&copy), 1);
    EXPECT_EQ(copy, (char*)nullptr);
    EXPECT_EQ(ZDFreeAndClear(&copy), 1);
    EXPECT_EQ(ZDFreeAndClear(nullptr), 1);

    EXPECT_FALSE(ZDStringGetFileSystemRepresentation(path, nullptr, 10));
    // Three bytes cannot hold this path, so the call gives false.
    EXPECT_FALSE(ZDStringGetFileSystemRepresentation(path, buffer, 3));
    EXPECT_EQ(ZDStringCopyFileSystemRepresentation(nullptr, &copy), 0);
    EXPECT_EQ(ZDStringCopyFileSystemRepresentation(path, nullptr), 0);
}

}  // namespace

#include "core/PathUtil.h"

#include <gtest/gtest.h>

#include <shlobj.h>

// What CacheCurrentDirectory stored (core/PathUtil.cpp).
const char* CachedCurrentDirectory();

namespace {

struct OneArgCase {
    const char* path;
    const char* result;
};

TEST(PathComponents, LastComponent) {
    OneArgCase cases[] = {
        {"C:\\dir\\file.txt", "file.txt"},
        {"C:\\dir\\", "dir"},
        {"file", "file"},
        {"\\", "\\"},
        {"", ""},
        {"C:\\", "C:"},
        {"\\\\server\\share", "share"},
    };
    for (const OneArgCase& c : cases)
        EXPECT_EQ(PathLastComponent(c.path), c.result) << c.path;
}

TEST(PathComponents, Extension) {
    OneArgCase cases[] = {
        {"a\\b.c.txt", "txt"}, {"a.b\\c", ""}, {"name.", ""}, {"C:\\dir\\movie.MP4\\", "MP4"}, {"", ""},
    };
    for (const OneArgCase& c : cases)
        EXPECT_EQ(PathExtension(c.path), c.result) << c.path;
}

TEST(PathComponents, DeleteExtension) {
    OneArgCase cases[] = {
        {"C:\\dir\\file.txt", "C:\\dir\\file"},
        {"a.b.c", "a.b"},
        {"C:\\dir\\.profile", "C:\\dir\\.profile"},
        {"name", "name"},
        {"name.", "name."},
        {".txt", ""},
        {"C:\\dir.x\\file", "C:\\dir.x\\file"},
        {"C:\\dir\\file.txt\\", "C:\\dir\\file"},
        {"", ""},
    };
    for (const OneArgCase& c : cases)
        EXPECT_EQ(PathDeleteExtension(c.path), c.result) << c.path;
}

TEST(PathComponents, DeleteLastComponentOnRootsAndTrailingBackslashes) {
    OneArgCase cases[] = {
        {"C:\\dir\\file", "C:\\dir"},
        {"C:\\dir\\", "C:"},
        {"C:\\", ""},
        {"\\file", ""},
        {"file", ""},
        {"", ""},
        {"\\", ""},
        {"C:\\a\\b\\\\", "C:\\a"},
        {"\\\\server\\share\\x", "\\\\server\\share"},
    };
    for (const OneArgCase& c : cases)
        EXPECT_EQ(PathDeleteLastComponent(c.path), c.result) << c.path;
    EXPECT_EQ(PathDeleteLastComponentWide(L"C:\\R\u00e9p\\\u65e5.txt"), L"C:\\R\u00e9p");
}

struct TwoArgCase {
    const char* first;
    const char* second;
    const char* result;
};

TEST(PathComponents, AppendExtension) {
    TwoArgCase cases[] = {
        {"a\\b", "txt", "a\\b.txt"}, {"a\\b", ".txt", "a\\b.txt"},
        {"a\\", "txt", "a\\.txt"},   {"a", "", "a"},
        {"", "txt", "txt"},          {"", "", ""},
        {"a", "xml\\", "a.xml"},
    };
    for (const TwoArgCase& c : cases)
        EXPECT_EQ(PathAppendExtension(c.first, c.second), c.result) << c.first;
}

TEST(PathComponents, AppendComponent) {
    TwoArgCase cases[] = {
        {"C:\\dir", "file", "C:\\dir\\file"},
        {"C:\\dir\\", "\\file", "C:\\dir\\file"},
        {"C:\\dir", "sub\\", "C:\\dir\\sub"},
        {"\\", "dir", "\\dir"},
        {"C", "dir", "Cdir"},
        {"C:\\dir", "", "C:\\dir"},
        {"", "file", "file"},
        {"", "", ""},
    };
    for (const TwoArgCase& c : cases)
        EXPECT_EQ(PathAppendComponent(c.first, c.second), c.result) << c.first;
}

TEST(PathComponents, SystemCodePageTextSurvives) {
    // "Répertoire" in code page 1252 and in UTF-8 both come back as 1252.
    EXPECT_EQ(PathAppendComponent("C:\\R\xE9pertoire", "Info.plist"), "C:\\R\xE9pertoire\\Info.plist");
    EXPECT_EQ(PathLastComponent("C:\\x\\R\xE9pertoire"), "R\xE9pertoire");
}

TEST(FolderGetters, TempAndModule) {
    std::string temp = GetTempDirectory();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), '\\');

    std::string folder = GetModuleDirectory();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), '\\');
    EXPECT_EQ(GetModuleNameWithExtension(), "core_test.exe");
    EXPECT_EQ(GetModuleNameNoExtension(), "core_test");
    EXPECT_EQ(PathAppendComponent(folder, GetModuleNameWithExtension()).size(),
              folder.size() + 1 + strlen("core_test.exe"));
}

TEST(FolderGetters, SpecialFolders) {
    EXPECT_EQ(GetSpecialFolder(nullptr, 0x7abc, FALSE), "");
    EXPECT_EQ(GetDrivesDirectory(), "");  // a virtual folder has no path
    std::string windows = GetWindowsDirectoryPath();
    ASSERT_FALSE(windows.empty());
    EXPECT_TRUE(PathHasDriveLetter(windows));
    EXPECT_FALSE(GetCommonDocumentsDirectory().empty());
    EXPECT_FALSE(GetSystemDirectoryPath().empty());
}

TEST(FolderGetters, DriveLetter) {
    struct Case {
        const char* path;
        bool result;
    } cases[] = {
        {"", false},   {"C:", false},   {"\\dir", false},       {"C:\\dir", true},
        {"C:x", true}, {"1:\\", false}, {"\xC3\x89:\\", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathHasDriveLetter(c.path), c.result) << c.path;
}

TEST(FolderGetters, CurrentDirectoryCacheKeepsTheFirstFolder) {
    wchar_t original[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, original);
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);

    CacheCurrentDirectory();
    std::string first = CachedCurrentDirectory();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.back(), '\\');

    ASSERT_TRUE(SetCurrentDirectoryW(temp));
    CacheCurrentDirectory();
    EXPECT_EQ(std::string(CachedCurrentDirectory()), first);
    SetCurrentDirectoryW(original);
}

}  // namespace

/*
 * Checks the path helpers against fixed tables of inputs and outputs, then checks the folder
 * getters against the live system. Each table test loops over a local case array and prints the
 * failing input with the expectation. The tests ending in OutsideTheCodePage create a folder whose
 * name the system code page cannot hold and point a getter at it: a copy of this program, the TMP
 * variable, or the music folder's registry value. They then check that the narrow result expands
 * back to that exact folder through GetLongPathNameW. The module case relies on a global object
 * that, when the program is started with a report switch, writes the getters' results and exits.
 */
#include "core/PathUtil.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include "core/TextConvert.h"
#include "tests/support/StartSwitch.h"
#include "tests/support/TestFiles.h"

// What CacheCurrentDirectory stored (core/PathUtil.cpp).
const char* CachedCurrentDirectory();

namespace {

struct OneArgCase {
    const char* path;
    const char* result;
};

// A trailing backslash is ignored ("C:\dir\" gives "dir"), a lone backslash is returned as is, and
// a drive root gives the drive without its backslash.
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

// Only the text after the last dot of the last component counts, so "a.b\c" has none and a
// trailing dot gives an empty extension; a trailing backslash is skipped first.
TEST(PathComponents, Extension) {
    OneArgCase cases[] = {
        {"a\\b.c.txt", "txt"}, {"a.b\\c", ""}, {"name.", ""}, {"C:\\dir\\movie.MP4\\", "MP4"}, {"", ""},
    };
    for (const OneArgCase& c : cases)
        EXPECT_EQ(PathExtension(c.path), c.result) << c.path;
}

// A name that starts with a dot after a backslash is kept whole, while the bare ".txt" is cut to
// nothing, and a trailing backslash goes along with the extension.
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

// Every trailing backslash is stripped before the cut, so "C:\a\b\\" loses "b" and both
// backslashes; a path with no parent, such as a drive root or a bare name, gives empty text.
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
    // The wide variant is checked on letters outside ASCII, which the narrow tables cannot carry.
    EXPECT_EQ(PathDeleteLastComponentWide(L"C:\\R\u00e9p\\\u65e5.txt"), L"C:\\R\u00e9p");
}

struct TwoArgCase {
    const char* first;
    const char* second;
    const char* result;
};

// A leading dot on the extension is not doubled, an empty base gives the extension alone without
// any dot, and a trailing backslash on the extension is dropped.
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

// Exactly one backslash joins the parts even when both sides bring one; the test fixes that "C"
// plus "dir" gives "Cdir", with no separator added.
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

// The 0xE9 byte must pass through both helpers unchanged, so they cannot be treating their input
// as UTF-8.
TEST(PathComponents, SystemCodePageTextSurvives) {
    // "Répertoire" in code page 1252 and in UTF-8 both come back as 1252.
    EXPECT_EQ(PathAppendComponent("C:\\R\xE9pertoire", "Info.plist"), "C:\\R\xE9pertoire\\Info.plist");
    EXPECT_EQ(PathLastComponent("C:\\x\\R\xE9pertoire"), "R\xE9pertoire");
}

// The temporary folder ends in a backslash and the module folder does not, so joining the module
// folder and name adds exactly one character.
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

namespace {

// Kept as a macro so it can be joined with the adjacent wide literals in the child's command line.
#define MODULE_REPORT_SWITCH L"--lumo-report-module-folder"

// Started as "<a copy of this program> --lumo-report-module-folder <file>",
// the program writes what the module getters give, a line each, to the file
// and ends before any test runs.
struct ModuleFolderReporter {
    // Runs while globals are built, before gtest starts; without the switch it returns and the
    // tests run normally. ExitProcess ends the copy with code 0 once the report is written.
    ModuleFolderReporter() {
        std::wstring file;
        if (!startswitch::StartedWith(MODULE_REPORT_SWITCH, &file))
            return;
        std::string report =
            GetModuleDirectory() + "\n" + GetModuleNameWithExtension() + "\n" + GetModuleNameNoExtension() + "\n";
        testfiles::WriteFileBytes(file, report);
        ExitProcess(0);
    }
} g_moduleFolderReporter;

std::wstring LongForm(const std::string& ansiPath) {
    wchar_t buffer[1024] = {};
    DWORD length = GetLongPathNameW(AnsiToWide(ansiPath.c_str()).c_str(), buffer, 1024);
    return length && length < 1024 ? std::wstring(buffer) : std::wstring(L"<none>");
}

}  // namespace

// A program in a folder the code page cannot hold ("Réunion 録画") finds its
// folder by the short form, never as a folder of another name.
TEST(FolderGetters, ModuleFolderOutsideTheCodePage) {
    testfiles::ScratchFolder scratch(L"lumo-module");
    const std::wstring folder = scratch.Wide(L"R\u00e9union \u9332\u753b");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    wchar_t self[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    const std::wstring copy = folder + L"\\core_test.exe";
    ASSERT_TRUE(CopyFileW(self, copy.c_str(), FALSE));
    // The DLL is copied from beside this program into the new folder, next to the program copy.
    ASSERT_TRUE(CopyFileW((PathDeleteLastComponentWide(self) + L"\\qzcfutil.dll").c_str(),
                          (folder + L"\\qzcfutil.dll").c_str(), FALSE));
    const std::wstring report = scratch.Wide(L"report.txt");

    // CreateProcessW may write into its command line argument, so it gets the string's own
    // writable buffer.
    std::wstring commandLine = L"\"" + copy + L"\" " MODULE_REPORT_SWITCH L" \"" + report + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    ASSERT_TRUE(CreateProcessW(copy.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &started));
    // The child is given 60 seconds; on a timeout the report is read anyway and the checks below
    // show what it held.
    EXPECT_EQ(WaitForSingleObject(started.hProcess, 60000), WAIT_OBJECT_0);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);

    std::string lines = testfiles::ReadFileBytes(report);
    size_t first = lines.find('\n');
    ASSERT_NE(first, std::string::npos) << lines;
    // The first line is the folder, which may be in short form, so only its long form is compared;
    // the two name lines must match exactly.
    EXPECT_EQ(LongForm(lines.substr(0, first)), folder) << lines;
    EXPECT_EQ(lines.substr(first + 1), "core_test.exe\ncore_test\n");
}

TEST(FolderGetters, TempFolderOutsideTheCodePage) {
    // A temporary folder the code page cannot hold ("Réunion 録画") comes by
    // its short form, never as the folder of another name.
    testfiles::ScratchFolder scratch(L"lumo-temp");
    const std::wstring folder = scratch.Wide(L"R\u00e9union \u9332\u753b");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    wchar_t before[32767] = {};
    // The old value is saved so TMP can be restored, or deleted when it was unset (had is zero),
    // right after the one call and before any assertion can return early.
    DWORD had = GetEnvironmentVariableW(L"TMP", before, 32767);
    ASSERT_TRUE(SetEnvironmentVariableW(L"TMP", folder.c_str()));
    std::string temp = GetTempDirectory();
    SetEnvironmentVariableW(L"TMP", had ? before : nullptr);

    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), '\\');
    wchar_t longForm[1024] = {};
    ASSERT_GT(GetLongPathNameW(AnsiToWide(temp.c_str()).c_str(), longForm, 1024), 0u) << temp;
    EXPECT_EQ(std::wstring(longForm), folder + L"\\") << temp;
}

TEST(FolderGetters, SpecialFolderOutsideTheCodePage) {
    // The user's music folder moved to "Réunion 録画", where the shell reads it.
    testfiles::ScratchFolder scratch(L"lumo-special");
    const std::wstring folder = scratch.Wide(L"R\u00e9union \u9332\u753b");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    wchar_t before[1024] = {};
    DWORD size = sizeof before, type = 0;
    // RRF_NOEXPAND keeps an expandable value as stored, so the restore below writes back the
    // original text and type; size is in bytes, which RegSetKeyValueW expects.
    bool had = RegGetValueW(HKEY_CURRENT_USER, key, L"My Music", RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                            &type, before, &size) == ERROR_SUCCESS;
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key, L"My Music", REG_SZ, folder.c_str(),
                              DWORD((folder.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    std::string music = GetMusicDirectory();
    // The registry value is restored before checking, so a failed expectation does not leave the
    // user's music folder moved.
    if (had)
        RegSetKeyValueW(HKEY_CURRENT_USER, key, L"My Music", type, before, size);
    else
        RegDeleteKeyValueW(HKEY_CURRENT_USER, key, L"My Music");
    EXPECT_EQ(LongForm(music), folder) << music;
}

TEST(FolderGetters, SpecialFolders) {
    // An unknown folder id is expected to give empty text.
    EXPECT_EQ(GetSpecialFolder(nullptr, 0x7abc, FALSE), "");
    EXPECT_EQ(GetDrivesDirectory(), "");  // a virtual folder has no path
    std::string windows = GetWindowsDirectoryPath();
    ASSERT_FALSE(windows.empty());
    EXPECT_TRUE(PathHasDriveLetter(windows));
    EXPECT_FALSE(GetCommonDocumentsDirectory().empty());
    EXPECT_FALSE(GetSystemDirectoryPath().empty());
}

// A drive letter needs an ASCII letter, a colon and at least one more character: "C:" alone is
// false while "C:x" is true, and neither a digit nor a byte above 0x7F counts as the letter.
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

// The second CacheCurrentDirectory call, made after the working folder has changed, must leave the
// first stored value in place; the original working folder is restored at the end.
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

/*
 * Tests the naming of unique files, in which six letters spelling a seed in base 62 replace the
 * template's run of six X, and the creation of those files. The tests cover letter spelling,
 * refused templates, and the sequence of names tried through an injected open function. That
 * function records each path in the shared globals `tried` and `triedError`, so every test resets
 * them first. Other tests make real files, from one thread and from two, in a per-process scratch
 * folder that the fixture creates in SetUp and empties and removes in TearDown.
 */
#include "media/UniqueFile.h"

#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// UniqueNameLetters writes exactly six characters with no terminator, so the string is built with
// an explicit length of 6.
std::string Letters(uint64_t v) {
    char six[6];
    UniqueNameLetters(v, six);
    return std::string(six, 6);
}

// The seed value (mod 62^6) that six letters spell.
uint64_t LettersValue(const std::string& six) {
    uint64_t v = 0;
    // Index 0 is the least significant digit, so the loop runs from index 5 down. For "abaaaa",
    // indexes 5 to 2 leave v at 0, index 1 gives 0*62+1 = 1, and index 0 gives 1*62+0 = 62. Each
    // letter must appear in UNIQUE_NAME_ALPHABET.
    for (int i = 5; i >= 0; i--)
        v = v * 62 + (uint64_t)(strchr(UNIQUE_NAME_ALPHABET, six[i]) - UNIQUE_NAME_ALPHABET);
    return v;
}

// A scratch folder under the temporary folder, emptied and removed at the end.
class UniqueFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        folder = std::string(temp) + "unique-names-" + std::to_string(GetCurrentProcessId());
        // The result is ignored, so a folder left over from an earlier run with the same id is
        // reused.
        CreateDirectoryA(folder.c_str(), nullptr);
    }
    void TearDown() override {
        WIN32_FIND_DATAA found;
        HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                // Only files are deleted, so RemoveDirectoryA below succeeds only when no test
                // made a subfolder.
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    DeleteFileA((folder + "\\" + found.cFileName).c_str());
            } while (FindNextFileA(find, &found));
            FindClose(find);
        }
        RemoveDirectoryA(folder.c_str());
    }
    std::string folder;
};

TEST(UniqueNameLetters, BaseSixtyTwoLeastSignificantFirst) {
    // The alphabet must hold exactly 62 letters, since the digits are base 62.
    EXPECT_EQ(62u, strlen(UNIQUE_NAME_ALPHABET));
    struct Case {
        uint64_t value;
        const char* letters;
    };
    // Example trace: 7777 = 27 + 62*(1 + 62*2), so the digits from lowest up are 27, 1, 2,
    // spelling "Bbc" followed by three zero digits "aaa".
    const Case cases[] = {
        // The sequence of a seed of 0 whose names are taken.
        {0, "aaaaaa"},
        {7777, "Bbcaaa"},
        {15554, "2ceaaa"},
        {23331, "tegaaa"},
        {61, "9aaaaa"},
        {62, "abaaaa"},
        {56800235583ULL, "999999"},  // 62^6 - 1
        {56800235584ULL, "aaaaaa"},  // 62^6 wraps
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.letters, Letters(c.value)) << c.value;
}

// A template is refused, and left unchanged, when its six X do not sit directly before the given
// suffix length. The templates here fail because of five X only, six X followed by more than four
// characters, a string too short, or an empty one.
TEST_F(UniqueFileTest, TemplateWithoutThePatternStaysUnchanged) {
    const char* templates[] = {"Section.XXXXX.m4a", "SectionXXXXXX.m4a.x", "XXXXX", ""};
    const int suffixes[] = {4, 4, 0, 0};
    for (int i = 0; i < 4; i++) {
        char name[64];
        // The buffer must be writable, since CreateUniqueFile rewrites the name in place.
        strcpy(name, templates[i]);
        EXPECT_EQ(-1, CreateUniqueFile(name, suffixes[i])) << templates[i];
        EXPECT_STREQ(templates[i], name);
    }
    char name[] = "aXXXXXX.mov";
    // A negative suffix length and a null template are refused as well.
    EXPECT_EQ(-1, CreateUniqueFile(name, -1));
    EXPECT_EQ(-1, CreateUniqueFile(nullptr, 0));
}

// The open callback is a plain function with no user data, so what it records lives in globals
// that each test clears.
std::vector<std::string> tried;
int triedError = EEXIST;
int RecordAndRefuse(const char* path, int* error) {
    tried.push_back(path);
    *error = triedError;
    return -1;
}

// When every try is refused as taken, exactly UNIQUE_NAME_MAX_TRIES paths are tried and the name
// comes back empty.
TEST_F(UniqueFileTest, TriesStepTheSeedAndEndEmpty) {
    tried.clear();
    triedError = EEXIST;
    char name[] = "C:\\x\\SectionXXXXXX.m4a";
    {
        // The lock is held around the call as the real section-naming callers hold it.
        ZDMyMutexLocker lock(SectionNameLock);
        EXPECT_EQ(-1, CreateUniqueFileWith(name, 4, RecordAndRefuse));
    }
    EXPECT_STREQ("", name);
    ASSERT_EQ((size_t)UNIQUE_NAME_MAX_TRIES, tried.size());
    const uint64_t kWrap = 56800235584ULL;
    for (size_t i = 1; i < tried.size(); i++) {
        // "C:\x\Section" is 12 characters, so the letters lie at offsets 12 to 17 and ".m4a"
        // starts at 18.
        ASSERT_EQ(strlen("C:\\x\\SectionXXXXXX.m4a"), tried[i].size());
        ASSERT_EQ("C:\\x\\Section", tried[i].substr(0, 12));
        ASSERT_EQ(".m4a", tried[i].substr(18));
        uint64_t before = LettersValue(tried[i - 1].substr(12, 6));
        // Each seed is the one before plus UNIQUE_NAME_SEED_STEP, reduced modulo 62^6.
        ASSERT_EQ((before + UNIQUE_NAME_SEED_STEP) % kWrap, LettersValue(tried[i].substr(12, 6))) << i;
    }

    // A folder in the way counts as taken; any other error ends the tries.
    tried.clear();
    triedError = EISDIR;
    char second[] = "XXXXXX";
    EXPECT_EQ(-1, CreateUniqueFileWith(second, 0, RecordAndRefuse));
    EXPECT_EQ((size_t)UNIQUE_NAME_MAX_TRIES, tried.size());
    tried.clear();
    // EACCES is not treated as a taken name, so one try ends the loop and the name is emptied.
    triedError = EACCES;
    char third[] = "XXXXXX";
    EXPECT_EQ(-1, CreateUniqueFileWith(third, 0, RecordAndRefuse));
    EXPECT_EQ(1u, tried.size());
    EXPECT_STREQ("", third);
}

int fakeCalls = 0;
// Refuses the first two paths as existing, then succeeds with the made-up descriptor 42.
int TakenTwice(const char* path, int* error) {
    (void)path;
    if (++fakeCalls <= 2) {
        *error = EEXIST;
        return -1;
    }
    *error = 0;
    return 42;
}

TEST_F(UniqueFileTest, SecondCallStartsFromAnotherSeed) {
    // Two calls start from different letters even when the clock reads the same,
    // since the seed keeps what was added before.
    tried.clear();
    // EACCES limits each call to a single recorded try, so tried[0] and tried[1] are the two
    // starting names.
    triedError = EACCES;
    char a[] = "XXXXXX";
    char b[] = "XXXXXX";
    CreateUniqueFileWith(a, 0, RecordAndRefuse);
    CreateUniqueFileWith(b, 0, RecordAndRefuse);
    ASSERT_EQ(2u, tried.size());
    EXPECT_NE(tried[0], tried[1]);

    fakeCalls = 0;
    char c[] = "nameXXXXXX";
    // The third try succeeds, so its descriptor is returned unchanged and the "name" prefix is
    // kept.
    EXPECT_EQ(42, CreateUniqueFileWith(c, 0, TakenTwice));
    EXPECT_EQ(3, fakeCalls);
    EXPECT_EQ(std::string("name"), std::string(c, 4));
}

TEST_F(UniqueFileTest, SectionNameFormIsCreatedOnDisk) {
    double subsecond = -1;  // the stamp's milliseconds within its second
    // The out value receives the milliseconds within the stamped second, and nullptr is accepted
    // as well.
    std::string stamp = FormatDateTimeStamp(&subsecond);
    ASSERT_TRUE(std::regex_match(
        stamp, std::regex("20[0-9]{2}(0[1-9]|1[0-2])(0[1-9]|[12][0-9]|3[01])([01][0-9]|2[0-3])[0-5][0-9][0-6][0-9]")))
        << stamp;
    EXPECT_GE(subsecond, 0.0);
    EXPECT_LT(subsecond, 1000.0);
    EXPECT_EQ(14u, FormatDateTimeStamp(nullptr).size());

    // The suffix length of 4 leaves ".m4a" after the letters, and the stamp and dot before them
    // are kept as they are.
    std::string path = folder + "\\Section" + stamp + ".XXXXXX.m4a";
    std::vector<char> name(path.begin(), path.end());
    name.push_back(0);
    int fd = CreateUniqueFile(name.data(), 4);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(4, _write(fd, "abcd", 4));
    _close(fd);
    std::string made(name.data());
    std::string file = made.substr(folder.size() + 1);
    EXPECT_TRUE(std::regex_match(file, std::regex("Section[0-9]{14}\\.[a-zA-Z0-9]{6}\\.m4a"))) << file;
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(made.c_str()));

    // A UTF-8 path outside the system code page is created under its real name.
    std::string utf8 = folder + "\\\xD0\x9A\xE6\x96\x87XXXXXX.mov";
    std::vector<char> wide(utf8.begin(), utf8.end());
    wide.push_back(0);
    fd = CreateUniqueFile(wide.data(), 4);
    ASSERT_GE(fd, 0);
    _close(fd);
    // Passing -1 as the length counts the terminator, so the first call's size includes it and the
    // second call fills the whole string.
    int units = MultiByteToWideChar(CP_UTF8, 0, wide.data(), -1, nullptr, 0);
    std::wstring w(units, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, wide.data(), -1, &w[0], units);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(w.c_str()));
    // The file is removed by its wide name directly.
    DeleteFileW(w.c_str());
}

TEST_F(UniqueFileTest, ExistingFilesAreSkipped) {
    // Every name made is new, so a second file never opens the first.
    std::set<std::string> names;
    for (int i = 0; i < 20; i++) {
        std::string path = folder + "\\sXXXXXX.mov";
        std::vector<char> name(path.begin(), path.end());
        name.push_back(0);
        int fd = CreateUniqueFile(name.data(), 4);
        ASSERT_GE(fd, 0);
        _close(fd);
        // insert reports false on a duplicate name, so each of the 20 names must be new.
        EXPECT_TRUE(names.insert(name.data()).second);
    }
}

// Each thread writes only its own Maker, so the vectors need no lock.
struct Maker {
    std::string folder;
    std::vector<std::string> names;
    int failures = 0;
};

DWORD WINAPI MakeNames(void* p) {
    Maker* m = (Maker*)p;
    for (int i = 0; i < 100; i++) {
        std::string path = m->folder + "\\SectionXXXXXX.m4a";
        std::vector<char> name(path.begin(), path.end());
        name.push_back(0);
        int fd;
        {
            // Only the creation is locked, which lets the two threads interleave between names.
            ZDMyMutexLocker lock(SectionNameLock);
            fd = CreateUniqueFile(name.data(), 4);
        }
        if (fd < 0) {
            m->failures++;
            continue;
        }
        _close(fd);
        m->names.push_back(name.data());
    }
    return 0;
}

TEST_F(UniqueFileTest, TwoThreadsNeverClash) {
    Maker makers[2];
    HANDLE threads[2];
    for (int i = 0; i < 2; i++) {
        makers[i].folder = folder;
        threads[i] = CreateThread(nullptr, 0, MakeNames, &makers[i], 0, nullptr);
    }
    // The test waits at most 120 seconds for both threads to finish.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, threads, TRUE, 120000));
    std::set<std::string> all;
    for (int i = 0; i < 2; i++) {
        CloseHandle(threads[i]);
        EXPECT_EQ(0, makers[i].failures);
        EXPECT_EQ(100u, makers[i].names.size());
        all.insert(makers[i].names.begin(), makers[i].names.end());
    }
    // Across the two threads, all 200 names must be distinct.
    EXPECT_EQ(200u, all.size());
}

TEST(FormatSecondsStamp, WholeMillisMicros) {
    // The seconds are written as microseconds padded to at least nine digits: 2.125 gives 2125000,
    // shown as "002125000". In the 0.0009765625 case, 976.5625 microseconds is cut to 976.
    EXPECT_EQ("002125000", FormatSecondsStamp(2.125));
    EXPECT_EQ("000000000", FormatSecondsStamp(0));
    EXPECT_EQ("000000976", FormatSecondsStamp(0.0009765625));
    // The microseconds of an hour do not fit 32 bits; they still come out right.
    EXPECT_EQ("3600250000", FormatSecondsStamp(3600.25));
}

}

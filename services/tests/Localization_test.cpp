#include "services/Localization.h"
#include "services/LanguageFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/CFRef.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextEncodings.h"

namespace {

const std::string kFixtureFolder = std::string(LUMO_TEST_DIR) + "\\tests\\data\\language";

std::wstring L(const char* key) {
    CFStringRef k = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
    std::wstring s = GetLocalizedWString(k);
    CFRelease(k);
    return s;
}

bool HasEntry(const char* id, bool packRequired) {
    CFRef<CFStringRef> key(CFStringCreateWithCString(nullptr, id, kCFStringEncodingUTF8));
    CFRef<CFDictionaryRef> entry(CopyLanguageEntry(key, packRequired));
    return (bool)entry;
}

class LocalizationTest : public ::testing::Test {
protected:
    void SetUp() override { SetLanguageFolder(kFixtureFolder); }
    void TearDown() override {
        SetLanguage("en");
        SetLanguageFolder("");
    }
};

}  // namespace

TEST_F(LocalizationTest, GermanPackTranslatesItsKeysAndKeepsTheRest) {
    SetLanguage("de");
    EXPECT_EQ(L("Status:"), L"Zustand:");
    EXPECT_EQ(L("Create the"), L"Erzeuge die");
    EXPECT_EQ(L("Open"), L"\u00d6ffnen");  // UTF-8 in the pack, UTF-16 out
    EXPECT_EQ(L("OutSize"), L"OutSize");   // not in the pack: the key
    EXPECT_EQ(L("NoText"), L"NoText");     // entry without "text": the key
    EXPECT_EQ(L("Number"), L"3");          // a number is shown as its digits
    EXPECT_EQ(L("Direct"), L"Direct");     // only the "localization" level counts
    EXPECT_EQ(GetLocalizedWString(nullptr), L"");
    EXPECT_EQ(GetLocalizedWString(CFSTR("")), L"");

    CFStringRef copy = CopyLocalizedString(CFSTR("File"));
    ASSERT_TRUE(copy != nullptr);
    EXPECT_EQ(CFStringCompare(copy, CFSTR("Datei"), 0), kCFCompareEqualTo);
    CFRelease(copy);
    CFStringRef empty = CopyLocalizedString(nullptr);
    ASSERT_TRUE(empty != nullptr);
    EXPECT_EQ(CFStringGetLength(empty), 0);
    CFRelease(empty);

    CFRef<CFTypeRef> direct(CopyPackText(CFSTR("Direct")));
    ASSERT_TRUE(direct);
    EXPECT_EQ(CFStringCompare((CFStringRef)direct.get(), CFSTR("direct text"), 0), kCFCompareEqualTo);
}

TEST_F(LocalizationTest, UnavailableIdsFallBackToEnglish) {
    const char* ids[] = {
        "DE",      // ids differ by case
        "",        // empty setting
        "fr",      // listed, pack file missing
        "xx",      // not listed
        "up",      // pack named with "..": refused
        "abs",     // pack named with a drive path: refused
        "de\xff",  // no valid UTF-8
    };
    for (const char* id : ids) {
        SetLanguage("de");
        ASSERT_EQ(L("Status:"), L"Zustand:");
        SetLanguage(id);
        EXPECT_EQ(L("Status:"), L"Status:") << id;
        EXPECT_EQ(L("File"), L"File") << id;
    }
}

TEST_F(LocalizationTest, NoLanguageFolderMeansEnglish) {
    SetLanguageFolder(kFixtureFolder + "\\does-not-exist");
    SetLanguage("de");
    EXPECT_EQ(L("Status:"), L"Status:");
    EXPECT_FALSE(HasEntry("de", false));
}

TEST_F(LocalizationTest, EnglishNeedsNoPackAndOtherEntriesAreFound) {
    // The "en" entry names a file that does not exist; it is never checked.
    EXPECT_TRUE(HasEntry("en", true));
    EXPECT_TRUE(HasEntry("de", true));
    EXPECT_FALSE(HasEntry("fr", true));
    EXPECT_TRUE(HasEntry("fr", false));
    EXPECT_TRUE(CopyLanguageEntry(nullptr, false) == nullptr);

    CFArrayRef available = CopyAvailableLanguages();
    ASSERT_TRUE(available != nullptr);
    std::vector<std::string> ids;
    for (CFIndex i = 0; i < CFArrayGetCount(available); i++) {
        CFDictionaryRef entry = (CFDictionaryRef)CFArrayGetValueAtIndex(available, i);
        CFStringRef id = (CFStringRef)CFDictionaryGetValue(entry, CFSTR("lang-id"));
        char buf[32] = {0};
        CFStringGetCString(id, buf, sizeof buf, kCFStringEncodingUTF8);
        ids.push_back(buf);
    }
    CFRelease(available);
    EXPECT_EQ(ids, (std::vector<std::string>{"en", "de", "nl"}));
}

TEST_F(LocalizationTest, PackPathStaysInsideTheLanguageFolder) {
    struct Case {
        const char* file;
        bool accepted;
    } cases[] = {
        {"de.xml", true},
        {"..\\language\\de.xml", false},
        {"sub\\de.xml", false},
        {"sub/de.xml", false},
        {"Z:de.xml", false},
        {"..", false},
        {"", false},
        {"fr.xml", false},  // bare but missing
        // Full-width dots and backslash that the system code page maps to ".." and "\\".
        {"\xEF\xBC\x8E\xEF\xBC\x8E\xEF\xBC\xBClanguage\xEF\xBC\xBC"
         "de.xml",
         false},
    };
    for (const Case& c : cases) {
        CFStringRef file = CFStringCreateWithCString(nullptr, c.file, kCFStringEncodingUTF8);
        const void* keys[] = {CFSTR("lang-id"), CFSTR("packets-file")};
        const void* values[] = {CFSTR("de"), file};
        CFDictionaryRef entry = CFDictionaryCreate(nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks,
                                                   &kCFTypeDictionaryValueCallBacks);
        CFStringRef path = CopyPacketsFilePath(entry);
        EXPECT_EQ(path != nullptr, c.accepted) << c.file;
        if (path) {
            char buf[MAX_PATH] = {0};
            CFStringGetCString(path, buf, sizeof buf, CFStringGetSystemEncoding());
            EXPECT_EQ(std::string(buf), kFixtureFolder + "\\de.xml");
            CFRelease(path);
        }
        CFRelease(entry);
        CFRelease(file);
    }
}

TEST_F(LocalizationTest, SettingTheSameLanguageAgainReloadsItsPack) {
    testfiles::ScratchFolder scratch(L"lumo-lang");
    std::string folder = scratch.Ansi();
    ASSERT_TRUE(testfiles::WriteFileBytes(scratch.Wide(L"language.info.xml"),
                                          testfiles::ReadFileBytes(kFixtureFolder + "\\language.info.xml")));
    std::string pack = testfiles::ReadFileBytes(kFixtureFolder + "\\nl.xml");
    ASSERT_TRUE(testfiles::WriteFileBytes(scratch.Wide(L"nl.xml"), pack));
    SetLanguageFolder(folder);

    SetLanguage("nl");
    EXPECT_EQ(L("File"), L"Bestand");
    std::string changed = pack;
    changed.replace(changed.find("Bestand"), 7, "Dossier");
    ASSERT_TRUE(testfiles::WriteFileBytes(scratch.Wide(L"nl.xml"), changed));
    EXPECT_EQ(L("File"), L"Bestand");  // the cached pack
    SetLanguage("nl");
    EXPECT_EQ(L("File"), L"Dossier");  // read from disk again
}

// A Russian pack and the list that names it, saved by an editor in any of
// the encodings and with CR LF line ends, give the pack's texts: in UTF-16
// "К" (U+041A) holds the byte 0x1A, which once ended the read, and the
// declaration of the shipped list, naming UTF-8, stays when Windows Notepad
// saves the file as "Unicode". A form the reader refuses (its "🎬 Стоп" cut
// in two) gives English, never other texts.
TEST_F(LocalizationTest, RussianPackInEveryEncodingGivesItsTexts) {
    using namespace textencodings;
    const std::string list =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n"
        "\t<dict>\n\t\t<key>lang-id</key>\n\t\t<string>ru</string>\n"
        "\t\t<key>name</key>\n\t\t<string>\xd0\xa0\xd1\x83\xd1\x81\xd1\x81\xd0\xba\xd0\xb8\xd0\xb9 "
        "(\xd0\x9a\xd0\xb8\xd1\x80\xd0\xb8\xd0\xbb\xd0\xbb\xd0\xb8\xd1\x86\xd0\xb0)</string>\n"
        "\t\t<key>packets-file</key>\n\t\t<string>ru.xml</string>\n\t</dict>\n</array>\n</plist>\n";
    auto entry = [](const char* key, const char* text) {
        return std::string("\t\t<key>") + key + "</key>\n\t\t<dict>\n\t\t\t<key>text</key>\n\t\t\t<string>" + text +
               "</string>\n\t\t</dict>\n";
    };
    const std::string pack =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        "\t<key>localization</key>\n\t<dict>\n" +
        entry("Status:", "\xd0\xa1\xd1\x82\xd0\xb0\xd1\x82\xd1\x83\xd1\x81:") +  // Статус:
        entry("File", "\xd0\xa4\xd0\xb0\xd0\xb9\xd0\xbb") +                      // Файл
        entry("Check Output", "\xd0\x9a\xd0\xb8\xd0\xbd\xd0\xbe") +              // Кино
        entry("Stop Export", kWideCharacterText) + "\t</dict>\n</dict>\n</plist>\n";
    testfiles::ScratchFolder scratch(L"lumo-lang-ru");
    for (const FileEncoding& encoding : kFileEncodings) {
        SCOPED_TRACE(encoding.name);
        ASSERT_TRUE(testfiles::WriteFileBytes(scratch.Wide(L"language.info.xml"), Encode(WithCrLf(list), encoding)));
        ASSERT_TRUE(testfiles::WriteFileBytes(scratch.Wide(L"ru.xml"), Encode(WithCrLf(pack), encoding)));
        SetLanguageFolder(scratch.Ansi());  // reads the list again
        SetLanguage("ru");
        if (encoding.refusal) {
            EXPECT_EQ(L("Status:"), L"Status:");
            EXPECT_EQ(L("Stop Export"), L"Stop Export");
        } else {
            EXPECT_EQ(L("Status:"), L"\u0421\u0442\u0430\u0442\u0443\u0441:");
            EXPECT_EQ(L("File"), L"\u0424\u0430\u0439\u043b");
            EXPECT_EQ(L("Check Output"), L"\u041a\u0438\u043d\u043e");
            EXPECT_EQ(L("Stop Export"), L"\U0001F3AC \u0421\u0442\u043e\u043f");
        }
        EXPECT_EQ(L("Open"), L"Open");  // not in the pack
        SetLanguage("en");
    }
    // An 8-bit pack still ends at a DOS end-of-file byte, as it did when read in text mode.
    ASSERT_TRUE(testfiles::WriteFileBytes(scratch.Wide(L"language.info.xml"), WithCrLf(list) + "\x1a"));
    ASSERT_TRUE(testfiles::WriteFileBytes(scratch.Wide(L"ru.xml"), WithCrLf(pack) + "\x1a<junk"));
    SetLanguageFolder(scratch.Ansi());
    SetLanguage("ru");
    EXPECT_EQ(L("File"), L"\u0424\u0430\u0439\u043b");
    SetLanguage("en");
}

// A language pack whose text the reader refuses (its "🎬 Стоп" cut to the
// high surrogate of "🎬" in Notepad's "Unicode") leaves the texts English and
// is told once on standard output, with the file, the reader's error and its
// place, though every lookup reads it again; a refused list (its name of the
// language cut the same way) is told the same way.
TEST_F(LocalizationTest, RefusedPackOrListIsToldOnceInOneLine) {
    using namespace textencodings;
    const std::string list =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n"
        "\t<dict>\n\t\t<key>lang-id</key>\n\t\t<string>ru</string>\n\t\t<key>name</key>\n\t\t<string>" +
        std::string(kWideCharacterText) +
        "</string>\n\t\t<key>packets-file</key>\n\t\t<string>ru.xml</string>\n\t</dict>\n</array>\n</plist>\n";
    const std::string pack =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        "\t<key>localization</key>\n\t<dict>\n\t\t<key>Stop Export</key>\n\t\t<dict>\n"
        "\t\t\t<key>text</key>\n\t\t\t<string>" +
        std::string(kWideCharacterText) + "</string>\n\t\t</dict>\n\t</dict>\n</dict>\n</plist>\n";
    testfiles::ScratchFolder scratch(L"lumo-lang-refused");
    ASSERT_TRUE(testfiles::WriteFileBytes(scratch.Wide(L"language.info.xml"), WithCrLf(list)));
    ASSERT_TRUE(testfiles::WriteFileBytes(scratch.Wide(L"ru.xml"), Encode(WithCrLf(pack), kNotepadUnicodeCut)));
    testing::internal::CaptureStdout();
    SetLanguageFolder(scratch.Ansi());
    SetLanguage("ru");
    EXPECT_EQ(L("Stop Export"), L"Stop Export");
    EXPECT_EQ(L("Stop Export"), L"Stop Export");
    EXPECT_EQ(L("File"), L"File");
    EXPECT_EQ(
        testing::internal::GetCapturedStdout(),
        "refused " + scratch.Ansi() + "\\ru.xml: Ill-formed UTF-16: lone high surrogate D83C at line 9, column 12\n");

    ASSERT_TRUE(
        testfiles::WriteFileBytes(scratch.Wide(L"language.info.xml"), Encode(WithCrLf(list), kNotepadUnicodeCut)));
    testing::internal::CaptureStdout();
    SetLanguageFolder(scratch.Ansi());
    SetLanguage("ru");
    SetLanguage("ru");
    EXPECT_EQ(L("Stop Export"), L"Stop Export");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "refused " + scratch.Ansi() +
                  "\\language.info.xml: Ill-formed UTF-16: lone high surrogate D83C at line 8, column 11\n");
}

// Readers keep what they were given while another thread switches the
// language and the folder: the cached pack and list they read are freed
// under them otherwise.
TEST_F(LocalizationTest, LookupsFromSeveralThreadsWhileTheLanguageChanges) {
    std::vector<std::thread> threads;
    std::atomic<int> bad{0};
    std::atomic<bool> switching{true};
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&bad, &switching, t] {
            while (switching) {
                std::wstring s = L("Status:");
                if (s != L"Status:" && s != L"Zustand:")
                    bad++;
                if (t % 2 == 0) {
                    CFRef<CFTypeRef> text(CopyPackText(CFSTR("Direct")));
                    if (!text || CFGetTypeID(text) != CFStringGetTypeID())
                        bad++;
                } else {
                    CFRef<CFStringRef> id(CFStringCreateWithCString(nullptr, "de", kCFStringEncodingUTF8));
                    CFRef<CFDictionaryRef> entry(CopyLanguageEntry(id, false));
                    if (entry && CFGetTypeID(entry) != CFDictionaryGetTypeID())
                        bad++;
                    CFRef<CFArrayRef> list(CopyLanguageList());
                    if (list && CFArrayGetCount(list) < 1)
                        bad++;
                }
            }
        });
    }
    for (int i = 0; i < 60; i++) {
        SetLanguage(i % 2 ? "de" : "en");
        if (i % 10 == 9)
            SetLanguageFolder(kFixtureFolder);  // forgets the list and the pack
    }
    switching = false;
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(bad.load(), 0);
}

TEST(LanguageFiles, CrLfFileIsReadWholeAsItIsOnDisk) {
    std::string path = kFixtureFolder + "\\de.xml";
    std::string raw = testfiles::ReadFileBytes(path);
    ASSERT_NE(raw.find("\r\n"), std::string::npos);

    CFMutableDataRef data = LoadDataFromPath(path.c_str());
    ASSERT_TRUE(data != nullptr);
    EXPECT_EQ(std::string((const char*)CFDataGetBytePtr(data), CFDataGetLength(data)), raw);
    CFRelease(data);

    CFPropertyListRef list = LoadPropertyListFromPath(path.c_str());
    ASSERT_TRUE(list != nullptr);
    EXPECT_EQ(CFGetTypeID(list), CFDictionaryGetTypeID());
    CFRelease(list);
}

TEST(LanguageFiles, FailuresGiveNullOrFalse) {
    EXPECT_TRUE(LoadDataFromPath(nullptr) == nullptr);
    EXPECT_TRUE(LoadDataFromPath("") == nullptr);
    EXPECT_TRUE(LoadDataFromPath((kFixtureFolder + "\\missing.xml").c_str()) == nullptr);
    EXPECT_TRUE(LoadPropertyListFromPath((kFixtureFolder + "\\missing.xml").c_str()) == nullptr);
    EXPECT_FALSE(LanguageFileExists(""));
    EXPECT_TRUE(LanguageFileExists(kFixtureFolder));  // a folder counts
    EXPECT_FALSE(LanguageFileExists(kFixtureFolder + "\\missing.xml"));

    CFDataRef data = CFDataCreate(nullptr, (const UInt8*)"x", 1);
    EXPECT_FALSE(SaveDataToPath(nullptr, "a.txt"));
    EXPECT_FALSE(SaveDataToPath(data, ""));
    EXPECT_FALSE(SaveDataToPath(data, (kFixtureFolder + "\\no-such-folder\\a.txt").c_str()));
    EXPECT_EQ(SavePropertyListToPath(nullptr, "a.plist"), -1);
    CFRelease(data);
}

TEST(LanguageFiles, SavedDataAndPropertyListsReadBack) {
    testfiles::ScratchFolder scratch(L"lumo-langfiles");
    std::string path = scratch.Ansi(L"data.txt");
    const char text[] = "line one\nline two\n";
    CFDataRef data = CFDataCreate(nullptr, (const UInt8*)text, sizeof text - 1);
    ASSERT_TRUE(SaveDataToPath(data, path.c_str()));
    EXPECT_EQ(testfiles::ReadFileBytes(scratch.Wide(L"data.txt")), "line one\r\nline two\r\n");  // text mode on disk
    CFMutableDataRef back = LoadDataFromPath(path.c_str());
    ASSERT_TRUE(back != nullptr);
    EXPECT_EQ(std::string((const char*)CFDataGetBytePtr(back), CFDataGetLength(back)), "line one\r\nline two\r\n");
    CFRelease(back);
    CFRelease(data);

    std::string plistPath = scratch.Ansi(L"list.plist");
    const void* keys[] = {CFSTR("lang-id"), CFSTR("packets-file")};
    const void* values[] = {CFSTR("de"), CFSTR("de.xml")};
    CFDictionaryRef dict =
        CFDictionaryCreate(nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    ASSERT_EQ(SavePropertyListToPath(dict, plistPath.c_str()), 0);
    CFPropertyListRef read = LoadPropertyListFromPath(plistPath.c_str());
    ASSERT_TRUE(read != nullptr);
    EXPECT_TRUE(CFEqual(read, dict));
    CFRelease(read);
    CFRelease(dict);
}

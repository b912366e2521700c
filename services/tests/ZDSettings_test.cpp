/*
 * Tests the shared settings object against what is held in the registry store. Each test writes
 * raw values through CUserDefault (SetStored, SetStoredNumber) or the fixture's SetRaw, then calls
 * a getter. It checks both the result and what the getter wrote back, using StoredNumber,
 * StoredText and ValueExists from FreshKeyTest. Together the tests cover booleans and their
 * defaults, language ids checked against a fixture folder, the project and output folders, folder
 * names outside the code page, the service name and password, RegisterDefaults, and the primary
 * monitor's frame.
 */
#include "services/ZDSettings.h"

#include <gtest/gtest.h>

#include <string>

#include "core/CFRef.h"
#include "core/FileUtil.h"
#include "core/PathUtil.h"
#include "core/StringUtil.h"
#include "core/TextConvert.h"
#include "services/CUserDefault.h"
#include "services/HostInfo.h"
#include "services/Localization.h"
#include "services/MonitorUtil.h"
#include "services/tests/RegistryTestKey.h"
#include "tests/support/TestFiles.h"

using namespace registrytest;

namespace {

// Folder of language fixtures under the test tree named by the build's LUMO_TEST_DIR;
// SetLanguageIdKeepsOnlyUsableIds points the settings at it to decide which ids have a pack.
const std::string kLanguageFixtures = std::string(LUMO_TEST_DIR) + "\\tests\\data\\language";

class SettingsTest : public FreshKeyTest {
protected:
    // Every test gets the one shared instance, so nothing carries between tests except what sits
    // in the store.
    ZDSettings& settings = *ZDSettings::Shared();
};

// Gives "<null>" for a null text so a missing copy shows plainly in a failure message; the texts
// compared here fit easily in the 512-byte buffer.
std::string Utf8Of(CFStringRef text) {
    if (!text)
        return "<null>";
    char buffer[512] = {};
    CFStringGetCString(text, buffer, sizeof buffer, kCFStringEncodingUTF8);
    return buffer;
}

// The ASSERT here leaves only this helper when the store cannot be opened; the calling test goes
// on and fails on its later checks.
void SetStored(const char* name, const std::string& text) {
    CUserDefault store;
    ASSERT_TRUE(store.OpenUserDefault());
    store.SetString(name, text);
}

void SetStoredNumber(const char* name, int value) {
    CUserDefault store;
    ASSERT_TRUE(store.OpenUserDefault());
    store.SetInteger(name, value);
}

}  // namespace

TEST(ZDSettingsShared, OneInstance) {
    EXPECT_NE(nullptr, ZDSettings::Shared());
    EXPECT_EQ(ZDSettings::Shared(), ZDSettings::Shared());
}

TEST_F(SettingsTest, BooleansStoreTheirDefaults) {
    struct Case {
        const wchar_t* name;
        bool (ZDSettings::*getter)();
        bool defaultValue;
    };
    const Case cases[] = {
        {L"WorkInIPv6", &ZDSettings::WorkInIPv6, false},
        {L"LaunchOnStart", &ZDSettings::LaunchOnStart, false},
        {L"ActiveAccess", &ZDSettings::ActiveAccess, true},
        {L"LaunchFullscreen", &ZDSettings::LaunchFullscreen, false},
        {L"AlwaysOnTop", &ZDSettings::AlwaysOnTop, true},
        {L"ShowWelcome", &ZDSettings::ShowWelcome, true},
        {L"ExtraAirPort", &ZDSettings::ExtraAirPort, false},
    };
    // Each getter runs before the stored number is read, so a missing value must have been written
    // as 1 or 0 by the getter itself.
    for (const Case& c : cases) {
        EXPECT_EQ(c.defaultValue, (settings.*c.getter)()) << testfiles::Utf8(c.name);
        EXPECT_EQ(c.defaultValue ? 1 : 0, StoredNumber(c.name)) << testfiles::Utf8(c.name);
    }
    // The low 8 bits decide.
    SetStoredNumber("ActiveAccess", 256);
    // 256 has a low byte of 0, so the flag is off and the scale stays at 1.0.
    EXPECT_FALSE(settings.ActiveAccess());
    EXPECT_EQ(1.0, settings.ActiveAccessScale());
    // 257 has a low byte of 1, so the flag is on and the scale becomes 2.0.
    SetStoredNumber("ActiveAccess", 257);
    EXPECT_TRUE(settings.ActiveAccess());
    EXPECT_EQ(2.0, settings.ActiveAccessScale());
    SetStoredNumber("LaunchFullscreen", 256);
    EXPECT_FALSE(settings.LaunchFullscreen());
    // LaunchFullscreenValue is read apart from the flag: with 256 stored, the flag is off but the
    // value is 1.
    EXPECT_EQ(1, settings.LaunchFullscreenValue());
    // A value of another type is replaced by the default.
    SetStored("ShowWelcome", "0");
    // The stored text "0" has the wrong type, so it is ignored; the default true is returned and
    // written back as the number 1.
    EXPECT_TRUE(settings.ShowWelcome());
    EXPECT_EQ(1, StoredNumber(L"ShowWelcome"));

    // With the whole key gone, the value reads 0 and that 0 is written back.
    DeleteKey(kUserDefaultKey);
    EXPECT_EQ(0, settings.LaunchFullscreenValue());
    EXPECT_EQ(0, StoredNumber(L"LaunchFullscreen"));
}

TEST_F(SettingsTest, LanguageIdDefaultsToEnglish) {
    EXPECT_EQ("en", settings.LanguageId());
    EXPECT_EQ(L"en", StoredText(L"LanguageId"));

    // An empty stored id is returned as it is, not replaced by the default.
    SetStored("LanguageId", "");
    EXPECT_EQ("", settings.LanguageId());
    SetStored("LanguageId", "de");
    std::string loaded;
    LoadLanguageId(loaded);
    EXPECT_EQ("de", loaded);
}

TEST_F(SettingsTest, SetLanguageIdKeepsOnlyUsableIds) {
    SetLanguageFolder(kLanguageFixtures);
    struct Case {
        const char* id;
        const wchar_t* stored;
    };
    // Any refused id leaves "en" in the store, so for "EN" the result is "en" whether the id was
    // taken or refused; only "de" shows an accepted id kept as given.
    const Case cases[] = {
        {"EN", L"en"}, {"de", L"de"},  // listed, pack present
        {"fr", L"en"},                 // listed, pack missing
        {"xx", L"en"},                 // not listed
        {"DE", L"en"},                 // ids are compared exactly
    };
    for (const Case& c : cases) {
        // Resetting to "before" on each pass means a call that changed nothing would show "before"
        // rather than an earlier case's result.
        SetStored("LanguageId", "before");
        settings.SetLanguageId(c.id);
        EXPECT_EQ(c.stored, StoredText(L"LanguageId")) << c.id;
    }
    SetStored("LanguageId", "before");
    // An empty id is ignored outright and the stored value is left alone.
    settings.SetLanguageId("");
    EXPECT_EQ(L"before", StoredText(L"LanguageId"));
    SaveLanguageId("de");
    EXPECT_EQ(L"de", StoredText(L"LanguageId"));
    // Clears the folder again so later tests do not see the fixtures.
    SetLanguageFolder("");
}

TEST_F(SettingsTest, FoldersUnderCommonDocuments) {
    std::string base = PathAppendComponent(GetCommonDocumentsDirectory(), "Lumovane");
    ASSERT_FALSE(GetCommonDocumentsDirectory().empty());
    std::string projects = base + "\\Projects";
    std::string exports = base + "\\Exports";
    // The folders are removed first so the test shows the getters create them.
    DeleteDirectory(projects.c_str());
    DeleteDirectory(exports.c_str());

    EXPECT_EQ(projects, settings.ProjectPath());
    EXPECT_TRUE(FileExists(projects.c_str()));
    EXPECT_EQ(exports, settings.OutputPath());
    EXPECT_TRUE(FileExists(exports.c_str()));
    // Unlike the booleans, the default folders are computed and never stored.
    EXPECT_FALSE(ValueExists(L"ProjectPath"));
    EXPECT_FALSE(ValueExists(L"OutputPath"));
    EXPECT_EQ(base, settings.BaseFolder());
    EXPECT_EQ(projects, settings.ProjectsFolder());

    // A stored folder that is missing is made and returned as stored.
    testfiles::ScratchFolder scratch(L"settings");
    // Two levels that do not yet exist, so the getter has to create the whole chain.
    std::string stored = scratch.Ansi(L"chosen\\deeper");
    SetStored("ProjectPath", stored);
    EXPECT_EQ(stored, settings.ProjectPath());
    EXPECT_TRUE(FileExists(stored.c_str()));
    std::string output = scratch.Ansi(L"out");
    SetStored("OutputPath", output);
    EXPECT_EQ(output, settings.OutputPath());
    EXPECT_TRUE(FileExists(output.c_str()));

    // An empty stored text falls back.
    SetStored("ProjectPath", "");
    // An empty stored path counts as unset and gives the default again.
    EXPECT_EQ(projects, settings.ProjectPath());
}

// A stored folder the code page cannot hold, as another program may leave it
// in the registry's UTF-16: the settings give it by its short form, never as
// another folder; one that cannot be named so gives the default.
TEST_F(SettingsTest, FoldersOutsideTheCodePage) {
    testfiles::ScratchFolder scratch(L"settings");
    const std::wstring outside = scratch.Wide(L"R\u00e9union \u9332\u753b");
    ASSERT_TRUE(CreateDirectoryW(outside.c_str(), nullptr));
    auto storeWide = [](const wchar_t* name, const std::wstring& text) {
        // Writes UTF-16 REG_SZ directly; the byte size counts the terminator, so a 5-character
        // text gives (5 + 1) * 2 = 12 bytes.
        SetRaw(name, REG_SZ, text.c_str(), DWORD((text.size() + 1) * sizeof(wchar_t)));
    };
    storeWide(L"ProjectPath", outside);
    // The returned ANSI path must lead back to the stored folder: expanding it with
    // GetLongPathNameW has to give the original wide name, and a result of 0 means it names
    // nothing.
    std::string named = settings.ProjectPath();
    wchar_t longForm[1024] = {};
    ASSERT_GT(GetLongPathNameW(AnsiToWide(named.c_str()).c_str(), longForm, 1024), 0u) << named;
    EXPECT_EQ(outside, longForm) << named;

    // Missing, it has no short form: the default, and nothing made for it.
    const std::wstring missing = outside + L" (gone)";
    storeWide(L"OutputPath", missing);
    std::string exports = PathAppendComponent(settings.BaseFolder(), "Exports");
    EXPECT_EQ(exports, settings.OutputPath());
    // The scratch folder still holds only the one folder made above, so nothing was created for
    // the missing path.
    EXPECT_EQ(1, testfiles::CountEntries(scratch.Wide()));
}

TEST_F(SettingsTest, ServiceNameAndPassword) {
    // The host name is uppercased inside the brackets.
    EXPECT_EQ("Lumovane[MY-PC.LOCAL]", ZDSettings::ServiceNameForHost("my-pc.local"));

    std::string host;
    ASSERT_TRUE(GetHostName(host));
    std::string upper = host;
    StringToUpper(upper);
    EXPECT_EQ("Lumovane[" + upper + "]", settings.ServiceName());
    // The computed name is not stored; only a name set explicitly is read back.
    EXPECT_EQ(L"", StoredText(L"ServiceName"));
    CFRef<CFStringRef> copy(settings.CopyServiceName());
    EXPECT_EQ("Lumovane[" + upper + "]", Utf8Of(copy));

    SetStored("ServiceName", "Living room");
    EXPECT_EQ("Living room", settings.ServiceName());

    EXPECT_FALSE(settings.HasServicePassword());
    EXPECT_EQ(L"", StoredText(L"ServicePassword"));
    EXPECT_EQ("", settings.ServicePassword());
    // With no password stored, the copy is null rather than an empty text.
    EXPECT_EQ(nullptr, settings.CopyServicePassword());
    // The bytes are in code page 1252; the getter and the copy both give the same text converted
    // to UTF-8.
    SetStored("ServicePassword", "s\xe9same");  // code page 1252
    EXPECT_TRUE(settings.HasServicePassword());
    EXPECT_EQ("s\xc3\xa9same", settings.ServicePassword());
    CFRef<CFStringRef> password(settings.CopyServicePassword());
    EXPECT_EQ("s\xc3\xa9same", Utf8Of(password));
}

TEST_F(SettingsTest, RegisterDefaultsWritesOnlyMissingValues) {
    // Values set beforehand show that RegisterDefaults keeps existing entries and adds only
    // missing ones.
    SetStoredNumber("ShowWelcome", 0);
    SetStored("ServiceName", "kept");
    settings.RegisterDefaults();

    int width = settings.PrimaryScreenWidth();
    // The expected defaults follow the primary screen's width: 1280 or wider gives the Full HD
    // strings, and ActiveAccess defaults to 1 only above 1920, so a 1920-wide screen gives Full HD
    // with ActiveAccess 0.
    bool fullHd = width >= 1280;
    EXPECT_EQ(L"kept", StoredText(L"ServiceName"));
    EXPECT_EQ(L"", StoredText(L"ServicePassword"));
    EXPECT_EQ(fullHd ? L"1920x1080 Full HD" : L"1280x720 Normal HD", StoredText(L"DisplayString"));
    EXPECT_EQ(fullHd ? L"{1920, 1080}" : L"{1280, 720}", StoredText(L"OptimizeSize"));
    EXPECT_EQ(width > 1920 ? 1 : 0, StoredNumber(L"ActiveAccess"));
    EXPECT_EQ(0, StoredNumber(L"ShowWelcome"));
    EXPECT_EQ(0, StoredNumber(L"WorkInIPv6"));
    EXPECT_EQ(0, StoredNumber(L"ExtraAirPort"));
    EXPECT_EQ(1, StoredNumber(L"AlwaysOnTop"));
    EXPECT_EQ(0, StoredNumber(L"LaunchFullscreen"));
    EXPECT_EQ(0, StoredNumber(L"LaunchOnStart"));
}

TEST_F(SettingsTest, PrimaryMonitorFrame) {
    HMONITOR primary = nullptr;
    ASSERT_EQ(MONITOR_OK, GetPrimaryMonitor(&primary));
    EXPECT_EQ(primary, settings.PrimaryMonitor());
    RECT rect;
    ASSERT_EQ(MONITOR_OK, GetMonitorRect(primary, &rect));
    ZDScreenFrame frame = settings.PrimaryScreenFrame();
    EXPECT_EQ((float)(rect.right - rect.left), frame.width);
    EXPECT_EQ((float)(rect.bottom - rect.top), frame.height);
    // The center is truncated through int: a monitor with left 0 and width 1365 gives 682.5, which
    // becomes 682.
    EXPECT_EQ((float)(int)(rect.left + (rect.right - rect.left) * 0.5), frame.centerX);
    EXPECT_EQ((float)(int)(rect.top + (rect.bottom - rect.top) * 0.5), frame.centerY);
}

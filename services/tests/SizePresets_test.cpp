/*
 * Checks the size presets of the shared ZDSettings object: the fixed tables, the "Screen Pixel"
 * entries built from the monitor rectangles, their merge, and how a stored DisplayString picks the
 * optimize size. Most tests replace the monitor list through SetPresetMonitorSource and a global
 * list of rectangles. They also read and write the user-default store directly to set up and check
 * the stored values. The store's key is deleted before and after each test, so each test starts
 * with nothing stored; the last two tests read the real attached monitors.
 */
#include "services/SizePresets.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/CFRef.h"
#include "services/CUserDefault.h"
#include "services/ZDSettings.h"
#include "services/tests/RegistryTestKey.h"

namespace {

// Turns a CF value into UTF-8 text for comparisons; null and non-string values give a marker, so a
// wrong type shows up in a failed expectation instead of crashing.
std::string Text(CFTypeRef string) {
    if (!string || CFGetTypeID(string) != CFStringGetTypeID())
        return "<not a string>";
    char buffer[256] = {};
    CFStringGetCString((CFStringRef)string, buffer, sizeof buffer, kCFStringEncodingUTF8);
    return buffer;
}

// Copies the dictionary into a sorted std::map, so the comparison ignores the order in which the
// CF dictionary keeps its entries.
std::map<std::string, std::string> Entries(CFDictionaryRef dictionary) {
    std::map<std::string, std::string> entries;
    CFIndex count = CFDictionaryGetCount(dictionary);
    std::vector<const void*> keys((size_t)count), values((size_t)count);
    // With no entries the vectors are empty and their data() may be null, so the copy is skipped.
    if (count > 0)
        CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
    for (CFIndex i = 0; i < count; i++)
        entries[Text(keys[i])] = Text(values[i]);
    return entries;
}

// Keeps the array's order, unlike Entries, because the order of the preset names is itself under
// test.
std::vector<std::string> Names(CFArrayRef array) {
    std::vector<std::string> names;
    for (CFIndex i = 0; i < CFArrayGetCount(array); i++)
        names.push_back(Text(CFArrayGetValueAtIndex(array, i)));
    return names;
}

// Five fixed sizes, keyed by the name text; each value is the size text that SetDisplayString
// stores.
const std::map<std::string, std::string> kFixedSizes = {
    {"1280x720 Normal HD", "{1280, 720}"},       {"1920x1080 Full HD", "{1920, 1080}"},
    {"1024x768 iPad2/New/Mini", "{1280, 1024}"}, {"1136x640 iPhone4s/5/iPod5", "{1280, 1136}"},
    {"960x640 iPhone/iPod", "{1280, 960}"},
};
// Only four names: the list of preset names leaves out the fifth size, so SizePresetLists starts
// with these four.
const std::vector<std::string> kFixedNames = {"1280x720 Normal HD", "1920x1080 Full HD", "1024x768 iPad2/New/Mini",
                                              "1136x640 iPhone4s/5/iPod5"};

// A plain function pointer carries no captures, so the injected rectangles reach InjectedMonitors
// through this global.
std::vector<RECT> g_monitors;
std::vector<RECT> InjectedMonitors() { return g_monitors; }

class SizePresets : public ::testing::Test {
protected:
    void SetUp() override { registrytest::DeleteKey(registrytest::kUserDefaultKey); }
    void TearDown() override {
        // nullptr puts the real monitor source back, so later tests in this suite see the attached
        // monitors again.
        SetPresetMonitorSource(nullptr);
        registrytest::DeleteKey(registrytest::kUserDefaultKey);
    }

    void Inject(std::vector<RECT> monitors) {
        g_monitors = std::move(monitors);
        SetPresetMonitorSource(InjectedMonitors);
    }

    // "<absent>" tells a missing value apart from a stored empty string.
    static std::string Stored(const char* name) {
        CUserDefault store;
        store.OpenUserDefault();
        return store.HasString(name) ? store.GetString(name) : "<absent>";
    }

    static void Store(const char* name, const std::string& text) {
        CUserDefault store;
        store.OpenUserDefault();
        store.SetString(name, text);
    }

    // A process-wide object, so its preset caches outlive each test; the first test releases and
    // rebuilds them.
    ZDSettings* settings = ZDSettings::Shared();
};

TEST_F(SizePresets, FixedTablesAreKeptAsStored) {
    CFArrayRef names = settings->PresetNames();
    EXPECT_EQ(Names(names), kFixedNames);
    // Comparing pointers shows that the second call returns the cached array itself, not a fresh
    // copy.
    EXPECT_EQ(settings->PresetNames(), names);
    CFDictionaryRef sizes = settings->PresetSizes();
    EXPECT_EQ(Entries(sizes), kFixedSizes);
    EXPECT_EQ(settings->PresetSizes(), sizes);
    // After the release the tables are built again with the same content.
    settings->ReleasePresetCaches();
    EXPECT_EQ(Entries(settings->PresetSizes()), kFixedSizes);
    EXPECT_EQ(Names(settings->PresetNames()), kFixedNames);
}

TEST_F(SizePresets, InjectedMonitorsOneEntryPerSize) {
    // Four monitors give two sizes: the two 1920 x 1080 screens match, and 3200 - 1920 = 1280 and
    // 0 - (-1280) = 1280 wide, both 1024 high.
    Inject({{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}, {-1280, 0, 0, 1024}, {0, 1080, 1920, 2160}});
    CFRef<CFDictionaryRef> screens(settings->ScreenSizes());
    std::map<std::string, std::string> expectedScreens = {{"1920x1080 Screen Pixel", "{1920, 1080}"},
                                                          {"1280x1024 Screen Pixel", "{1280, 1024}"}};
    EXPECT_EQ(Entries(screens), expectedScreens);

    CFRef<CFDictionaryRef> all(settings->AllSizePresets());
    std::map<std::string, std::string> expectedAll = kFixedSizes;
    expectedAll.insert(expectedScreens.begin(), expectedScreens.end());
    EXPECT_EQ(Entries(all), expectedAll);
    // The merged dictionary is a copy: the cached sizes keep their five entries.
    EXPECT_EQ(Entries(settings->PresetSizes()), kFixedSizes);

    // The fixed names come first, then one name for each distinct screen size.
    CFRef<CFArrayRef> lists(settings->SizePresetLists());
    std::vector<std::string> names = Names(lists);
    ASSERT_EQ(names.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4), kFixedNames);
    std::vector<std::string> screenNames(names.begin() + 4, names.end());
    // The order of the screen names is not checked, only which names appear, so they are sorted
    // first.
    std::sort(screenNames.begin(), screenNames.end());
    EXPECT_EQ(screenNames, (std::vector<std::string>{"1280x1024 Screen Pixel", "1920x1080 Screen Pixel"}));
}

TEST_F(SizePresets, NoMonitorsLeaveTheFixedPresets) {
    // An empty monitor list adds no screen entries, and the fixed presets alone remain.
    Inject({});
    CFRef<CFDictionaryRef> all(settings->AllSizePresets());
    EXPECT_EQ(Entries(all), kFixedSizes);
    CFRef<CFArrayRef> lists(settings->SizePresetLists());
    EXPECT_EQ(Names(lists), kFixedNames);
}

TEST_F(SizePresets, DisplayStringDecidesTheOptimizeSize) {
    Inject({{0, 0, 1600, 900}});
    // Storing a known name also stores the size text looked up for it, which is checked next.
    settings->SetDisplayString("1024x768 iPad2/New/Mini");
    EXPECT_EQ(Stored("DisplayString"), "1024x768 iPad2/New/Mini");
    EXPECT_EQ(Stored("OptimizeSize"), "{1280, 1024}");
    ZDSize size = settings->OptimizeSize();
    EXPECT_EQ(size.width, 1280);
    EXPECT_EQ(size.height, 1024);

    // An unknown name stores nothing.
    settings->SetDisplayString("640x480 Nothing");
    EXPECT_EQ(Stored("DisplayString"), "1024x768 iPad2/New/Mini");

    // The stored size text is never read: the name decides.
    Store("DisplayString", "1920x1080 Full HD");
    Store("OptimizeSize", "{5, 5}");
    // Reads the name "1920x1080 Full HD", looks up {1920, 1080} and ignores the stored "{5, 5}".
    size = settings->OptimizeSizeValue();
    EXPECT_EQ(size.width, 1920);
    EXPECT_EQ(size.height, 1080);

    // A monitor preset works like a fixed one.
    settings->SetDisplayString("1600x900 Screen Pixel");
    // The injected 1600 x 900 monitor produced this preset, so the name is found just like a fixed
    // one.
    EXPECT_EQ(Stored("OptimizeSize"), "{1600, 900}");
    size = settings->OptimizeSize();
    EXPECT_EQ(size.width, 1600);
    EXPECT_EQ(size.height, 900);
}

TEST_F(SizePresets, UnknownOrEmptySizeGivesTheWidthDefault) {
    // A monitor of width 0 (right equals left) yields the preset "0x768 Screen Pixel" used below.
    Inject({{0, 0, 0, 768}});
    // Xvfb's primary screen is at least 1280 wide: the Full HD default.
    ASSERT_GE(settings->PrimaryScreenWidth(), 1280);
    // A name that matches no preset falls back to the default size, and the stored values are left
    // as they are.
    Store("DisplayString", "640x480 Nothing");
    Store("OptimizeSize", "{640, 480}");
    ZDSize size = settings->OptimizeSize();
    EXPECT_EQ(size.width, 1920);
    EXPECT_EQ(size.height, 1080);
    EXPECT_EQ(Stored("DisplayString"), "640x480 Nothing");
    EXPECT_EQ(Stored("OptimizeSize"), "{640, 480}");

    // A preset of no width: both values go and the default comes back.
    settings->SetDisplayString("0x768 Screen Pixel");
    // Setting the zero-width preset stores it; the next OptimizeSize call then deletes both
    // values.
    EXPECT_EQ(Stored("OptimizeSize"), "{0, 768}");
    size = settings->OptimizeSize();
    EXPECT_EQ(size.width, 1920);
    EXPECT_EQ(size.height, 1080);
    EXPECT_EQ(Stored("DisplayString"), "<absent>");
    EXPECT_EQ(Stored("OptimizeSize"), "<absent>");

    // Nothing stored: the default name.
    size = settings->OptimizeSize();
    EXPECT_EQ(size.width, 1920);
    EXPECT_EQ(size.height, 1080);
    // This fixed fallback differs from the 1920 x 1080 that OptimizeSize picked with nothing
    // stored.
    ZDSize fallback = settings->DefaultOptimizeSize();
    EXPECT_EQ(fallback.width, 1280);
    EXPECT_EQ(fallback.height, 720);
}

// The attached monitors in this process: the test display.
TEST_F(SizePresets, AttachedMonitorsOfTheTestDisplay) {
    // No Inject here, so the real monitor source supplies the rectangles.
    std::vector<RECT> rects = PresetMonitorRects();
    ASSERT_FALSE(rects.empty());
    CFRef<CFDictionaryRef> all(settings->AllSizePresets());
    std::map<std::string, std::string> entries = Entries(all);
    std::string name = std::to_string(rects[0].right - rects[0].left) + "x" +
                       std::to_string(rects[0].bottom - rects[0].top) + " Screen Pixel";
    EXPECT_EQ(entries.count(name), 1u) << name;
    // At least six entries: the five fixed sizes plus at least one screen size.
    EXPECT_GE(entries.size(), 6u);
}

// The test display of tools/test.sh is one 1920 x 1080 screen.
TEST_F(SizePresets, OneFullHdScreen) {
    std::vector<RECT> rects = PresetMonitorRects();
    // Skipped on any other display, since the expected table depends on the single screen's size.
    if (rects.size() != 1 || rects[0].right - rects[0].left != 1920 || rects[0].bottom - rects[0].top != 1080)
        GTEST_SKIP() << "needs the one 1920 x 1080 screen of the test display";
    CFRef<CFDictionaryRef> all(settings->AllSizePresets());
    std::map<std::string, std::string> expected = kFixedSizes;
    expected["1920x1080 Screen Pixel"] = "{1920, 1080}";
    EXPECT_EQ(Entries(all), expected);
    ZDSize size = settings->OptimizeSize();
    EXPECT_EQ(size.width, 1920);
    EXPECT_EQ(size.height, 1080);
}

}  // namespace

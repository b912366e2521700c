/*
 * Reads and writes the program's user settings through CUserDefault, opening a fresh store on each
 * call. It also derives folders, the service name and screen metrics. A flag or text reader that
 * finds its entry missing writes the default back, so the first read also stores it.
 * RegisterDefaults seeds the text, display and flag entries at once, and sizes the display
 * defaults from the primary monitor's width. Folder getters create the folders they return. One
 * shared instance is reached through Shared, which the free language functions at the end use.
 */
#include "services/ZDSettings.h"

#include "core/AnsiPath.h"
#include "core/CFRef.h"
#include "core/FileUtil.h"
#include "core/PathUtil.h"
#include "core/StringUtil.h"
#include "core/TextConvert.h"
#include "core/ZDGeometry.h"
#include "core/ZDString.h"
#include "services/CUserDefault.h"
#include "services/HostInfo.h"
#include "services/Localization.h"
#include "services/MonitorUtil.h"
#include "services/RectUtil.h"

namespace {

const char kEnglish[] = "en";
const char kFallbackServiceName[] = "Lumovane[Airplay]";

// Wide screens get the Full HD display size and the doubled scale.
const LONG kFullHdMinWidth = 1280;
// The doubled scale is on by default only above this width: a 1920-wide screen gets 0 and a
// 2560-wide one gets 1.
const LONG kActiveAccessMinWidth = 1920;

// Paths arrive in the ANSI code page and are converted to UTF-8 for the file helpers. An existing
// path is left alone, and a failure to make the folder is not reported.
void MakeFolder(const std::string& folder) {
    std::string utf8 = AnsiToUtf8(folder.c_str());
    if (!FileExists(utf8.c_str()))
        MakeDirectory(utf8.c_str());
}

std::string FolderIn(const std::string& parent, const char* name) {
    std::string folder = PathAppendComponent(parent, name);
    MakeFolder(folder);
    return folder;
}

CFStringRef CreateUtf8String(const std::string& text) {
    return ZDStringCreateWithCString(text.c_str(), ZD_UTF8_STRING_ENCODING);
}

// The language list holds the id with a pack file that exists.
bool HasLanguagePack(const std::string& id) {
    CFRef<CFStringRef> wanted(CreateUtf8String(id));
    if (!wanted)
        return false;
    CFRef<CFArrayRef> available(CopyAvailableLanguages());
    CFIndex count = available ? CFArrayGetCount(available) : 0;
    for (CFIndex i = 0; i < count; i++) {
        CFTypeRef entry = CFArrayGetValueAtIndex(available, i);
        // Only dictionaries holding a string under lang-id are compared; entries of any other
        // shape are skipped.
        if (!entry || CFGetTypeID(entry) != CFDictionaryGetTypeID())
            continue;
        CFTypeRef entryId = CFDictionaryGetValue((CFDictionaryRef)entry, CFSTR("lang-id"));
        // The comparison passes no flags, so it is case-sensitive.
        if (entryId && CFGetTypeID(entryId) == CFStringGetTypeID() &&
            CFStringCompare((CFStringRef)entryId, wanted, 0) == kCFCompareEqualTo)
            return true;
    }
    return false;
}

}  // namespace

ZDSettings* ZDSettings::Shared() {
    // Allocated once and never deleted.
    static ZDSettings* shared = new ZDSettings();
    return shared;
}

// Only the low byte of the stored integer decides the flag, so 256 reads as false.
bool ZDSettings::StoredBool(const char* name, bool defaultValue) {
    CUserDefault store;
    store.OpenUserDefault();
    if (store.HasInteger(name))
        return (store.GetInteger(name) & 0xFF) != 0;
    store.SetInteger(name, defaultValue ? 1 : 0);
    return defaultValue;
}

bool ZDSettings::WorkInIPv6() { return StoredBool("WorkInIPv6", false); }

bool ZDSettings::LaunchOnStart() { return StoredBool("LaunchOnStart", false); }

bool ZDSettings::ActiveAccess() { return StoredBool("ActiveAccess", true); }

bool ZDSettings::LaunchFullscreen() { return StoredBool("LaunchFullscreen", false); }

bool ZDSettings::AlwaysOnTop() { return StoredBool("AlwaysOnTop", true); }

bool ZDSettings::ShowWelcome() { return StoredBool("ShowWelcome", true); }

bool ZDSettings::ExtraAirPort() { return StoredBool("ExtraAirPort", false); }

// Unlike StoredBool, this tests the whole integer: 256 reads as 1 here, while LaunchFullscreen
// reads it as false.
int ZDSettings::LaunchFullscreenValue() {
    CUserDefault store;
    store.OpenUserDefault();
    if (store.HasInteger("LaunchFullscreen"))
        return store.GetInteger("LaunchFullscreen") != 0 ? 1 : 0;
    store.SetInteger("LaunchFullscreen", 0);
    return 0;
}

double ZDSettings::ActiveAccessScale() { return ActiveAccess() ? 2.0 : 1.0; }

std::string ZDSettings::LanguageId() {
    CUserDefault store;
    store.OpenUserDefault();
    if (store.HasString("LanguageId"))
        return store.GetString("LanguageId");
    store.SetString("LanguageId", kEnglish);
    return kEnglish;
}

// Empty ids are ignored. English in any letter case, and any id without an available pack, both
// store the lowercase English id, so the stored id is English or a listed pack.
void ZDSettings::SetLanguageId(const std::string& id) {
    if (id.empty())
        return;
    std::string stored = kEnglish;
    if (!StringEqualsNoCase(id, kEnglish) && HasLanguagePack(id))
        stored = id;
    CUserDefault store;
    store.OpenUserDefault();
    store.SetString("LanguageId", stored);
}

std::string ZDSettings::StoredFolder(const char* name) {
    CUserDefault store;
    store.OpenUserDefault();
    return WideToAnsiPath(store.GetWideString(name).c_str());
}

std::string ZDSettings::ProjectPath() {
    // An empty stored path falls back to the Projects folder under the base folder; either way,
    // the folder is then created.
    std::string folder = StoredFolder("ProjectPath");
    if (folder.empty())
        folder = ProjectsFolder();
    MakeFolder(folder);
    return folder;
}

std::string ZDSettings::OutputPath() {
    std::string folder = StoredFolder("OutputPath");
    if (folder.empty())
        folder = PathAppendComponent(BaseFolder(), "Exports");
    MakeFolder(folder);
    return folder;
}

// Each call makes sure this folder exists in the common documents directory.
std::string ZDSettings::BaseFolder() { return FolderIn(GetCommonDocumentsDirectory(), "Lumovane"); }

std::string ZDSettings::ProjectsFolder() { return FolderIn(BaseFolder(), "Projects"); }

std::string ZDSettings::StoredText(const char* name) {
    CUserDefault store;
    store.OpenUserDefault();
    if (store.HasString(name))
        return store.GetString(name);
    store.SetString(name, std::string());
    return std::string();
}

// Falls back in two steps: an empty stored name gives the host-based name, and an empty conversion
// result gives the fixed fallback name.
std::string ZDSettings::ServiceName() {
    std::string text = StoredText("ServiceName");
    if (text.empty())
        text = DefaultServiceName();
    std::string name = AnsiToUtf8(text.c_str());
    return name.empty() ? kFallbackServiceName : name;
}

// Follows the Create rule, so the caller releases the result. If the name cannot be made into a
// string, the fallback name is tried, which can still give null.
CFStringRef ZDSettings::CopyServiceName() {
    CFStringRef name = CreateUtf8String(ServiceName());
    return name ? name : CreateUtf8String(kFallbackServiceName);
}

std::string ZDSettings::DefaultServiceName() {
    std::string host;
    if (!GetHostName(host))
        host = "NONAME";
    return ServiceNameForHost(host);
}

// Upper-cases the host and puts it in brackets after the base name, so the host "office-pc" gives
// "[OFFICE-PC]".
std::string ZDSettings::ServiceNameForHost(const std::string& hostName) {
    std::string upper = hostName;
    StringToUpper(upper);
    return FormatString("Lumovane[%s]", upper.c_str());
}

std::string ZDSettings::ServicePassword() {
    std::string text = StoredText("ServicePassword");
    return AnsiToUtf8(text.c_str());
}

bool ZDSettings::HasServicePassword() { return !StoredText("ServicePassword").empty(); }

CFStringRef ZDSettings::CopyServicePassword() {
    std::string password = ServicePassword();
    // An empty password gives null rather than an empty string, which marks that no password is
    // set.
    return password.empty() ? nullptr : CreateUtf8String(password);
}

void ZDSettings::RegisterDefaults() {
    // The width is read once: 1280 or more picks the 1920x1080 defaults, and anything less picks
    // 1280x720.
    LONG width = PrimaryScreenWidth();
    bool fullHd = width >= kFullHdMinWidth;
    CUserDefault store;
    store.OpenUserDefault();
    const char* texts[] = {"ServiceName", "ServicePassword"};
    for (const char* name : texts) {
        if (!store.HasString(name))
            store.SetString(name, std::string());
    }
    if (!store.HasString("DisplayString"))
        store.SetString("DisplayString", fullHd ? "1920x1080 Full HD" : "1280x720 Normal HD");
    if (!store.HasString("OptimizeSize"))
        store.SetString("OptimizeSize", ZDStdStringFromSize(fullHd ? ZDSizeMake(1920, 1080) : ZDSizeMake(1280, 720)));
    if (!store.HasInteger("ActiveAccess"))
        store.SetInteger("ActiveAccess", width > kActiveAccessMinWidth ? 1 : 0);
    const struct {
        const char* name;
        int value;
    } numbers[] = {{"ShowWelcome", 1}, {"WorkInIPv6", 0},       {"ExtraAirPort", 0},
                   {"AlwaysOnTop", 1}, {"LaunchFullscreen", 0}, {"LaunchOnStart", 0}};
    // Existing entries keep whatever value they hold; only missing ones get these defaults.
    for (const auto& number : numbers) {
        if (!store.HasInteger(number.name))
            store.SetInteger(number.name, number.value);
    }
}

HMONITOR ZDSettings::PrimaryMonitor() {
    HMONITOR monitor = nullptr;
    return GetPrimaryMonitor(&monitor) == MONITOR_OK ? monitor : nullptr;
}

RECT ZDSettings::PrimaryScreenRect() {
    RECT rect;
    if (GetMonitorRect(PrimaryMonitor(), &rect) != MONITOR_OK)
        rect = MakeRectXYWH(0, 0, 1280, 720);
    return rect;
}

int ZDSettings::PrimaryScreenWidth() { return RectWidth(PrimaryScreenRect()); }

ZDScreenFrame ZDSettings::PrimaryScreenFrame() {
    RECT rect = PrimaryScreenRect();
    ZDScreenFrame frame;
    frame.centerX = (float)RectCenterX(rect);
    frame.centerY = (float)RectCenterY(rect);
    frame.width = (float)RectWidth(rect);
    frame.height = (float)RectHeight(rect);
    return frame;
}

// Both go through the shared instance, so a read also stores the English default when no id is
// set.
void LoadLanguageId(std::string& id) { id = ZDSettings::Shared()->LanguageId(); }

void SaveLanguageId(const std::string& id) { ZDSettings::Shared()->SetLanguageId(id); }

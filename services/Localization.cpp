/*
 * Keeps the process-wide language selection: the parsed language list from the language folder,
 * the current language id, and that language's cached pack. Every public call takes the recursive
 * lock from State() and works through the Locked helpers. These load the list on first use and
 * read the pack again whenever the id changes or the folder is reset. CopyLocalizedString looks up
 * pack, then "localization", then key, then "text"; CopyPackText looks up pack, then key, then
 * "text". Both fall back to the key, so English, which has no pack, always gets the key.
 */
#include "services/Localization.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "core/AnsiPath.h"
#include "core/CFRef.h"
#include "core/PathUtil.h"
#include "core/RefusedFileLine.h"
#include "core/TextConvert.h"
#include "core/ZDCoreTypes.h"
#include "core/ZDMyMutex.h"
#include "core/ZDString.h"
#include "core/ZDTypeTest.h"
#include "services/LanguageFiles.h"

namespace {

const char kEnglish[] = "en";

// Process-wide state of this module; made on first use, never freed. Every
// field is read and written with lock held.
struct LanguageState {
    ZDMyMutex lock;             // recursive
    CFArrayRef list = nullptr;  // the parsed language list, kept once read
    CFStringRef currentId = nullptr;
    CFDictionaryRef cachedPack = nullptr;
    std::string folderOverride;
    std::string lastRefusal;  // the last refused file told, path and error text

    // The current id starts as "en", so lookups made before any SetLanguage use no pack.
    LanguageState() { currentId = CFStringCreateWithCString(kCFAllocatorDefault, kEnglish, kCFStringEncodingUTF8); }
};

LanguageState& State() {
    // Allocated on the first call and never deleted, so it stays valid during static destruction.
    static LanguageState* state = new LanguageState();
    return *state;
}

bool StringsEqual(CFTypeRef a, CFTypeRef b) {
    return ZDIsString(a) && ZDIsString(b) && CFStringCompare((CFStringRef)a, (CFStringRef)b, 0) == kCFCompareEqualTo;
}

bool IsEnglish(CFTypeRef id) { return StringsEqual(id, CFSTR("en")); }

std::wstring DescriptionToWString(CFTypeRef value) {
    if (!value)
        return std::wstring();
    if (ZDIsString(value) && CFStringGetLength((CFStringRef)value) == 0)
        return std::wstring();
    // The %@ format gives a string's own text and other types' descriptions; for example, a number
    // 3 gives "3".
    CFRef<CFStringRef> text(CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%@"), value));
    if (!text)
        return std::wstring();
    CFIndex length = CFStringGetLength(text);
    std::wstring result((size_t)length, L'\0');
    if (length > 0)
        CFStringGetCharacters(text, CFRangeMake(0, length), (UniChar*)&result[0]);
    return result;
}

CFTypeRef DictionaryValue(CFTypeRef dictionary, CFTypeRef key) {
    if (!dictionary || !key || CFGetTypeID(dictionary) != CFDictionaryGetTypeID())
        return nullptr;
    if (CFDictionaryGetCount((CFDictionaryRef)dictionary) < 1)
        return nullptr;
    return CFDictionaryGetValue((CFDictionaryRef)dictionary, key);
}

// A pack file name must stay inside the language folder.
bool IsBareFileName(const std::string& name) {
    // Any ".." anywhere is rejected, so even "a..b" is refused, along with both slash kinds and
    // the drive colon.
    if (name.empty() || name == "." || name.find("..") != std::string::npos)
        return false;
    return name.find_first_of("\\/:") == std::string::npos;
}

std::string DefaultLanguageFolder() {
    wchar_t module[260];
    DWORD n = GetModuleFileNameW(nullptr, module, 260);
    // A result of 260 means the path was cut at the buffer size, so it counts as failure.
    if (n == 0 || n >= 260)
        return std::string();
    std::string exe = WideToAnsiPath(module);
    if (exe.empty())
        return std::string();
    return PathAppendComponent(PathDeleteLastComponent(exe), "language");
}

// A language file parsed, or NULL. A file whose text the reader refuses is
// told on standard output, once until another refusal is told: a pack that
// cannot be loaded is read again by every lookup.
CFPropertyListRef LoadLanguageFile(const std::string& path) {
    std::string refusal;
    CFPropertyListRef list = LoadPropertyListFromPath(path.c_str(), &refusal);
    if (!refusal.empty()) {
        ZDMyMutexLocker lock(State().lock);
        // Path and error text are joined with a NUL so that different splits of the same
        // characters never compare equal.
        std::string told = path + '\0' + refusal;
        if (told != State().lastRefusal) {
            State().lastRefusal = told;
            WriteRefusedFileLine(path.c_str(), refusal);
        }
    }
    return list;
}

// The helpers below need the lock held by their caller.

void DropCachedPack() {
    LanguageState& s = State();
    if (s.cachedPack) {
        CFRelease(s.cachedPack);
        s.cachedPack = nullptr;
    }
}

// The language list when it is an array (borrowed), else NULL.
CFArrayRef LanguageArrayLocked() {
    LanguageState& s = State();
    if (!s.list)
        s.list = LoadLanguageInfo();
    // A list that parsed but is not an array stays in s.list, so the file is not read again until
    // the folder is reset.
    return s.list && CFGetTypeID(s.list) == CFArrayGetTypeID() ? s.list : nullptr;
}

// True for English's entry and for an entry whose pack file exists.
bool IsUsableEntry(CFTypeRef entry) {
    if (IsEnglish(DictionaryValue(entry, CFSTR("lang-id"))))
        return true;
    CFRef<CFStringRef> path(CopyPacketsFilePath((CFDictionaryRef)entry));
    return (bool)path;
}

// The list entry of the id (borrowed), or NULL.
CFDictionaryRef FindLanguageEntryLocked(CFStringRef languageId, bool packRequired) {
    if (!languageId)
        return nullptr;
    CFArrayRef list = LanguageArrayLocked();
    if (!list)
        return nullptr;
    CFIndex count = CFArrayGetCount(list);
    for (CFIndex i = 0; i < count; i++) {
        CFTypeRef entry = CFArrayGetValueAtIndex(list, i);
        if (!entry || !StringsEqual(DictionaryValue(entry, CFSTR("lang-id")), languageId))
            continue;
        // The first entry with the id decides; when a pack is required and it has none, later
        // entries with the same id are not tried.
        return IsUsableEntry(entry) || !packRequired ? (CFDictionaryRef)entry : nullptr;
    }
    return nullptr;
}

// Switches to the id (NULL: the current one) and gives its pack (borrowed,
// valid while the lock is held) or NULL.
CFDictionaryRef LanguagePacketsLocked(CFStringRef languageId) {
    LanguageState& s = State();
    if (!languageId)
        languageId = s.currentId;
    // The same id reuses the cached pack; a different id replaces the current one and drops the
    // old pack.
    if (languageId == s.currentId || StringsEqual(languageId, s.currentId)) {
        if (s.cachedPack)
            return s.cachedPack;
    } else {
        // The new id is retained before the old one is released, so the state holds its own
        // reference to the current id.
        CFRetain(languageId);
        if (s.currentId)
            CFRelease(s.currentId);
        s.currentId = languageId;
        DropCachedPack();
    }
    // English is still switched to, but it has no pack, so NULL is the normal result for it.
    if (IsEnglish(languageId))
        return nullptr;
    CFDictionaryRef entry = FindLanguageEntryLocked(languageId, true);
    CFRef<CFStringRef> path(entry ? CopyPacketsFilePath(entry) : nullptr);
    if (!path)
        return nullptr;
    // Room for up to four bytes per UTF-16 unit plus the terminator; a 50-character path gets 204
    // bytes.
    CFIndex size = CFStringGetLength(path) * 4 + 4;
    char* buffer = (char*)malloc((size_t)size);
    if (!buffer) {
        printf("malloc buffer error size: %d\n", (int)size);
        return nullptr;
    }
    CFDictionaryRef pack = nullptr;
    if (CFStringGetCString(path, buffer, size, CFStringGetSystemEncoding())) {
        CFPropertyListRef list = LoadLanguageFile(buffer);
        if (list && CFGetTypeID(list) == CFDictionaryGetTypeID())
            pack = (CFDictionaryRef)list;
        else if (list)
            CFRelease(list);
    }
    free(buffer);
    // A failed load stores NULL too, so the next lookup for the same id tries the file again.
    s.cachedPack = pack;
    return pack;
}

}  // namespace

std::string GetLanguageFolder() {
    ZDMyMutexLocker lock(State().lock);
    // A folder set through SetLanguageFolder wins; otherwise the folder beside the executable is
    // worked out again on every call.
    if (!State().folderOverride.empty())
        return State().folderOverride;
    return DefaultLanguageFolder();
}

void SetLanguageFolder(const std::string& folder) {
    ZDMyMutexLocker lock(State().lock);
    LanguageState& s = State();
    s.folderOverride = folder;
    s.lastRefusal.clear();
    // The list and the pack are dropped so both are read from the new folder on next use; the
    // current id is kept.
    if (s.list) {
        CFRelease(s.list);
        s.list = nullptr;
    }
    DropCachedPack();
}

CFArrayRef LoadLanguageInfo() {
    std::string folder = GetLanguageFolder();
    if (folder.empty())
        return nullptr;
    std::string path = PathAppendComponent(folder, "language.info.xml");
    return (CFArrayRef)LoadLanguageFile(path);
}

CFArrayRef CopyLanguageList() {
    ZDMyMutexLocker lock(State().lock);
    LanguageArrayLocked();
    // The caller gets its own reference to the stored list, taken under the lock, whatever type
    // that list parsed as.
    return CFRef<CFArrayRef>::Retain(State().list).release();
}

CFStringRef CopyPacketsFilePath(CFDictionaryRef entry) {
    CFTypeRef file = DictionaryValue(entry, CFSTR("packets-file"));
    // The name must be a string and a bare file name both as UTF-8 and after conversion, and the
    // file must exist; any failure gives NULL.
    if (!ZDIsString(file))
        return nullptr;
    std::string name = ZDStringToStdString(file);
    if (!IsBareFileName(name))
        return nullptr;
    // The entry's name is UTF-8 in the list; paths here are in the system code page.
    std::string folder = GetLanguageFolder();
    if (folder.empty())
        return nullptr;
    // The conversion may map characters onto dots or separators (full-width
    // forms), so the name is checked again in the code page it is used in.
    std::string ansiName = Utf8ToAnsi(name.c_str());
    if (!IsBareFileName(ansiName))
        return nullptr;
    std::string path = PathAppendComponent(folder, ansiName);
    if (!LanguageFileExists(path))
        return nullptr;
    return CFStringCreateWithCString(kCFAllocatorDefault, path.c_str(), CFStringGetSystemEncoding());
}

CFDictionaryRef CopyLanguageEntry(CFStringRef languageId, bool packRequired) {
    ZDMyMutexLocker lock(State().lock);
    return CFRef<CFDictionaryRef>::Retain(FindLanguageEntryLocked(languageId, packRequired)).release();
}

bool SetCurrentLanguage(CFStringRef languageId) {
    ZDMyMutexLocker lock(State().lock);
    // The cache is dropped first, so the pack is read from disk even when the id is unchanged;
    // false means no pack, which includes English.
    DropCachedPack();
    return LanguagePacketsLocked(languageId) != nullptr;
}

void SetLanguage(const std::string& languageId) {
    std::string id = languageId.empty() ? std::string(kEnglish) : languageId;
    ZDMyMutexLocker lock(State().lock);
    CFRef<CFStringRef> cf(ZDStringCreateWithCString(id.c_str(), ZD_UTF8_STRING_ENCODING));
    // An empty id, one that does not convert, or one with no usable pack falls back to English;
    // for example, "xx" missing from the list selects "en".
    if (!cf || CFStringGetLength(cf) == 0 || !FindLanguageEntryLocked(cf, true))
        cf.reset(CFStringCreateWithCString(kCFAllocatorDefault, kEnglish, kCFStringEncodingUTF8));
    SetCurrentLanguage(cf);
}

void ApplyLanguageId(const std::string& languageId) { SetLanguage(languageId); }

std::string DefaultLanguageId() { return kEnglish; }

CFStringRef CopyLocalizedString(CFStringRef key) {
    // An invalid or empty key gets a new empty mutable string, which the caller owns.
    if (!key || !ZDIsString(key) || CFStringGetLength(key) == 0)
        return CFStringCreateMutable(kCFAllocatorDefault, 0);
    ZDMyMutexLocker lock(State().lock);
    // NULL means the current id, so this reuses or loads the current pack, which is used only
    // while the lock is held.
    CFDictionaryRef pack = LanguagePacketsLocked(nullptr);
    CFTypeRef localization = DictionaryValue(pack, CFSTR("localization"));
    CFTypeRef entry = DictionaryValue(localization, key);
    CFTypeRef value = DictionaryValue(entry, CFSTR("text"));
    if (!value)
        value = key;
    if (ZDIsString(value))
        return CFStringCreateCopy(kCFAllocatorDefault, (CFStringRef)value);
    return CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%@"), value);
}

std::wstring GetLocalizedWString(CFStringRef key) {
    if (!key || !ZDIsString(key) || CFStringGetLength(key) == 0)
        return std::wstring();
    CFRef<CFStringRef> text(CopyLocalizedString(key));
    if (!text || CFStringGetLength(text) == 0)
        return std::wstring();
    return DescriptionToWString(text);
}

CFArrayRef CopyAvailableLanguages() {
    // The array is made before the lock is taken and is returned empty when no list loads; the
    // caller owns it.
    CFMutableArrayRef result = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    ZDMyMutexLocker lock(State().lock);
    CFArrayRef list = LanguageArrayLocked();
    if (!list)
        return result;
    CFIndex count = CFArrayGetCount(list);
    for (CFIndex i = 0; i < count; i++) {
        CFTypeRef entry = CFArrayGetValueAtIndex(list, i);
        if (entry && IsUsableEntry(entry))
            CFArrayAppendValue(result, entry);
    }
    return result;
}

CFTypeRef CopyPackText(CFStringRef key) {
    if (!key || !ZDIsString(key) || CFStringGetLength(key) == 0)
        return CFStringCreateMutable(kCFAllocatorDefault, 0);
    ZDMyMutexLocker lock(State().lock);
    CFDictionaryRef pack = LanguagePacketsLocked(nullptr);
    // Unlike CopyLocalizedString, the key is looked up at the top level of the pack, not under
    // "localization".
    CFTypeRef value = DictionaryValue(DictionaryValue(pack, key), CFSTR("text"));
    // The caller gets a new reference to the pack's text, whatever its type, or to the key itself.
    return CFRetain(value ? value : key);
}

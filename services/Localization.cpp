#include "services/Localization.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "core/PathUtil.h"
#include "core/TextConvert.h"
#include "core/ZDCoreTypes.h"
#include "core/ZDString.h"
#include "core/ZDTypeTest.h"
#include "services/LanguageFiles.h"

namespace {

const char kEnglish[] = "en";

// Process-wide state of this module; made on first use, never freed.
struct LanguageState {
    CRITICAL_SECTION lock;   // guards currentId, cachedPack and the folder
    CFArrayRef list = NULL;  // the parsed language list, kept once read
    CFStringRef currentId = NULL;
    CFDictionaryRef cachedPack = NULL;
    std::string folderOverride;

    LanguageState() {
        InitializeCriticalSection(&lock);
        currentId = CFStringCreateWithCString(kCFAllocatorDefault, kEnglish, kCFStringEncodingUTF8);
    }
};

LanguageState& State() {
    static LanguageState* state = new LanguageState();
    return *state;
}

class LanguageLock {
public:
    LanguageLock() { EnterCriticalSection(&State().lock); }
    ~LanguageLock() { LeaveCriticalSection(&State().lock); }
    LanguageLock(const LanguageLock&) = delete;
    LanguageLock& operator=(const LanguageLock&) = delete;
};

bool StringsEqual(CFTypeRef a, CFTypeRef b) {
    return ZDIsString(a) && ZDIsString(b) && CFStringCompare((CFStringRef)a, (CFStringRef)b, 0) == kCFCompareEqualTo;
}

bool IsEnglish(CFTypeRef id) {
    return StringsEqual(id, CFSTR("en"));
}

std::wstring DescriptionToWString(CFTypeRef value) {
    if (!value)
        return std::wstring();
    if (ZDIsString(value) && CFStringGetLength((CFStringRef)value) == 0)
        return std::wstring();
    CFStringRef text = CFStringCreateWithFormat(kCFAllocatorDefault, NULL, CFSTR("%@"), value);
    if (!text)
        return std::wstring();
    CFIndex length = CFStringGetLength(text);
    std::wstring result((size_t)length, L'\0');
    if (length > 0)
        CFStringGetCharacters(text, CFRangeMake(0, length), (UniChar*)&result[0]);
    CFRelease(text);
    return result;
}

CFTypeRef DictionaryValue(CFTypeRef dictionary, CFTypeRef key) {
    if (!dictionary || !key || CFGetTypeID(dictionary) != CFDictionaryGetTypeID())
        return NULL;
    if (CFDictionaryGetCount((CFDictionaryRef)dictionary) < 1)
        return NULL;
    return CFDictionaryGetValue((CFDictionaryRef)dictionary, key);
}

[[maybe_unused]] bool DictionaryRemove(CFTypeRef dictionary, CFTypeRef key) {
    if (!dictionary || !key || CFGetTypeID(dictionary) != CFDictionaryGetTypeID())
        return false;
    CFDictionaryRemoveValue((CFMutableDictionaryRef)dictionary, key);
    return true;
}

[[maybe_unused]] bool DictionarySet(CFTypeRef dictionary, CFTypeRef value, CFTypeRef key) {
    if (!dictionary || !value || !key || CFGetTypeID(dictionary) != CFDictionaryGetTypeID())
        return false;
    CFDictionarySetValue((CFMutableDictionaryRef)dictionary, key, value);
    return true;
}

CFStringRef CFStringFromUtf8CString(const char* text) {
    if (!text || !*text)
        return CFStringCreateMutable(kCFAllocatorDefault, 0);
    CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8);
    return s ? s : CFStringCreateMutable(kCFAllocatorDefault, 0);
}

[[maybe_unused]] CFStringRef CFStringCreateFormatted(const char* format, ...) {
    if (!format || !*format)
        return CFStringCreateMutable(kCFAllocatorDefault, 0);
    CFStringRef formatString = CFStringFromUtf8CString(format);
    va_list args;
    va_start(args, format);
    CFStringRef s = CFStringCreateWithFormatAndArguments(kCFAllocatorDefault, NULL, formatString, args);
    va_end(args);
    CFRelease(formatString);
    return s;
}

// A pack file name must stay inside the language folder.
bool IsBareFileName(const std::string& name) {
    if (name.empty() || name == "." || name.find("..") != std::string::npos)
        return false;
    return name.find_first_of("\\/:") == std::string::npos;
}

std::string DefaultLanguageFolder() {
    wchar_t module[260];
    DWORD n = GetModuleFileNameW(NULL, module, 260);
    if (n == 0 || n >= 260)
        return std::string();
    std::string exe = WideToAnsi(module);
    if (exe.empty())
        return std::string();
    return PathAppendComponent(PathDeleteLastComponent(exe), "language");
}

void DropCachedPack() {
    LanguageState& s = State();
    if (s.cachedPack) {
        CFRelease(s.cachedPack);
        s.cachedPack = NULL;
    }
}

}  // namespace

std::string GetLanguageFolder() {
    LanguageLock lock;
    if (!State().folderOverride.empty())
        return State().folderOverride;
    return DefaultLanguageFolder();
}

void SetLanguageFolder(const std::string& folder) {
    LanguageLock lock;
    LanguageState& s = State();
    s.folderOverride = folder;
    if (s.list) {
        CFRelease(s.list);
        s.list = NULL;
    }
    DropCachedPack();
}

CFArrayRef LoadLanguageInfo() {
    std::string folder = GetLanguageFolder();
    if (folder.empty())
        return NULL;
    std::string path = PathAppendComponent(folder, "language.info.xml");
    return (CFArrayRef)LoadPropertyListFromPath(path.c_str());
}

CFArrayRef GetLanguageList() {
    LanguageLock lock;
    LanguageState& s = State();
    if (!s.list)
        s.list = LoadLanguageInfo();
    return s.list;
}

CFStringRef CopyPacketsFilePath(CFDictionaryRef entry) {
    CFTypeRef file = DictionaryValue(entry, CFSTR("packets-file"));
    if (!ZDIsString(file))
        return NULL;
    std::string name = ZDStringToStdString(file);
    if (!IsBareFileName(name))
        return NULL;
    // The entry's name is UTF-8 in the list; paths here are in the system code page.
    std::string folder = GetLanguageFolder();
    if (folder.empty())
        return NULL;
    // The conversion may map characters onto dots or separators (full-width
    // forms), so the name is checked again in the code page it is used in.
    std::string ansiName = Utf8ToAnsi(name.c_str());
    if (!IsBareFileName(ansiName))
        return NULL;
    std::string path = PathAppendComponent(folder, ansiName);
    if (!LanguageFileExists(path))
        return NULL;
    return CFStringCreateWithCString(kCFAllocatorDefault, path.c_str(), CFStringGetSystemEncoding());
}

namespace {

// The language list when it is an array, else NULL.
CFArrayRef LanguageArray() {
    CFArrayRef list = GetLanguageList();
    return list && CFGetTypeID(list) == CFArrayGetTypeID() ? list : NULL;
}

// True for English's entry and for an entry whose pack file exists.
bool IsUsableEntry(CFTypeRef entry) {
    if (IsEnglish(DictionaryValue(entry, CFSTR("lang-id"))))
        return true;
    CFStringRef path = CopyPacketsFilePath((CFDictionaryRef)entry);
    if (!path)
        return false;
    CFRelease(path);
    return true;
}

}  // namespace

CFDictionaryRef FindLanguageEntry(CFStringRef languageId, bool packRequired) {
    if (!languageId)
        return NULL;
    CFArrayRef list = LanguageArray();
    if (!list)
        return NULL;
    CFIndex count = CFArrayGetCount(list);
    for (CFIndex i = 0; i < count; i++) {
        CFTypeRef entry = CFArrayGetValueAtIndex(list, i);
        if (!entry || !StringsEqual(DictionaryValue(entry, CFSTR("lang-id")), languageId))
            continue;
        return IsUsableEntry(entry) || !packRequired ? (CFDictionaryRef)entry : NULL;
    }
    return NULL;
}

CFDictionaryRef GetLanguagePackets(CFStringRef languageId) {
    LanguageState& s = State();
    if (!languageId)
        languageId = s.currentId;
    if (languageId == s.currentId || StringsEqual(languageId, s.currentId)) {
        if (s.cachedPack)
            return s.cachedPack;
    } else {
        CFRetain(languageId);
        if (s.currentId)
            CFRelease(s.currentId);
        s.currentId = languageId;
        DropCachedPack();
    }
    if (IsEnglish(languageId))
        return NULL;
    CFDictionaryRef entry = FindLanguageEntry(languageId, true);
    CFStringRef path = entry ? CopyPacketsFilePath(entry) : NULL;
    if (!path)
        return NULL;
    CFIndex size = CFStringGetLength(path) * 4 + 4;
    char* buffer = (char*)malloc((size_t)size);
    if (!buffer) {
        printf("malloc buffer error size: %d\n", (int)size);
        CFRelease(path);
        return NULL;
    }
    CFDictionaryRef pack = NULL;
    if (CFStringGetCString(path, buffer, size, CFStringGetSystemEncoding())) {
        CFPropertyListRef list = LoadPropertyListFromPath(buffer);
        if (list && CFGetTypeID(list) == CFDictionaryGetTypeID())
            pack = (CFDictionaryRef)list;
        else if (list)
            CFRelease(list);
    }
    free(buffer);
    CFRelease(path);
    s.cachedPack = pack;
    return pack;
}

CFDictionaryRef SetCurrentLanguage(CFStringRef languageId) {
    LanguageLock lock;
    DropCachedPack();
    return GetLanguagePackets(languageId);
}

void SetLanguage(const std::string& languageId) {
    std::string id = languageId.empty() ? std::string(kEnglish) : languageId;
    CFStringRef cf = ZDStringCreateWithCString(id.c_str(), ZD_UTF8_STRING_ENCODING);
    if (!cf || CFStringGetLength(cf) == 0 || !FindLanguageEntry(cf, true)) {
        if (cf)
            CFRelease(cf);
        cf = CFStringCreateWithCString(kCFAllocatorDefault, kEnglish, kCFStringEncodingUTF8);
    }
    SetCurrentLanguage(cf);
    CFRelease(cf);
}

void ApplyLanguageId(const std::string& languageId) {
    SetLanguage(languageId);
}

std::string DefaultLanguageId() {
    return kEnglish;
}

CFStringRef CopyLocalizedString(CFStringRef key) {
    if (!key || !ZDIsString(key) || CFStringGetLength(key) == 0)
        return CFStringCreateMutable(kCFAllocatorDefault, 0);
    LanguageLock lock;
    CFDictionaryRef pack = GetLanguagePackets(NULL);
    CFTypeRef localization = DictionaryValue(pack, CFSTR("localization"));
    CFTypeRef entry = DictionaryValue(localization, key);
    CFTypeRef value = DictionaryValue(entry, CFSTR("text"));
    if (!value)
        value = key;
    if (ZDIsString(value))
        return CFStringCreateCopy(kCFAllocatorDefault, (CFStringRef)value);
    return CFStringCreateWithFormat(kCFAllocatorDefault, NULL, CFSTR("%@"), value);
}

std::wstring GetLocalizedWString(CFStringRef key) {
    if (!key || !ZDIsString(key) || CFStringGetLength(key) == 0)
        return std::wstring();
    CFStringRef text = CopyLocalizedString(key);
    if (!text)
        return std::wstring();
    std::wstring result = CFStringGetLength(text) > 0 ? DescriptionToWString(text) : std::wstring();
    CFRelease(text);
    return result;
}

CFArrayRef CopyAvailableLanguages() {
    CFMutableArrayRef result = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    CFArrayRef list = LanguageArray();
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

CFTypeRef GetPackText(CFStringRef key) {
    if (!key || !ZDIsString(key) || CFStringGetLength(key) == 0)
        return CFSTR("");
    LanguageLock lock;
    CFDictionaryRef pack = GetLanguagePackets(NULL);
    CFTypeRef value = DictionaryValue(DictionaryValue(pack, key), CFSTR("text"));
    return value ? value : key;
}

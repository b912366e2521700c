/*
 * Wraps one CF dictionary in a view whose getters and setters take UTF-8 C-string keys. Each key
 * becomes a temporary CF string through CreateKey, serves one dictionary call and is released by
 * its CFRef on return. Setters pass through SetTyped or the number macro into StoreNew, which
 * writes the value and then reads the key back to report success. The view's only state is the
 * dictionary pointer and the owns flag, changed only by Attach and Clear; each public member that
 * touches the dictionary checks IsValid first, directly or through GetObject.
 */
#include "core/ZDPlistHelp.h"


#include "core/CFRef.h"
#include "core/TextConvert.h"
#include "core/ZDCoreTypes.h"
#include "core/ZDDictionary.h"
#include "core/ZDNumber.h"
#include "core/ZDObjectValue.h"
#include "core/ZDString.h"
#include "core/ZDZone.h"

namespace {

// False for nullptr, so the typed getters turn a missing key into nullptr without a second check.
bool HasType(CFTypeRef object, CFTypeID type) { return object && CFGetTypeID(object) == type; }

}  // namespace

ZDPlistHelp::ZDPlistHelp() : owns(0), dictionary(nullptr) {}

ZDPlistHelp::~ZDPlistHelp() { Clear(); }

void ZDPlistHelp::Clear() {
    // Only owns equal to 1 leads to a release; any other value leaves the dictionary to its
    // holder.
    if (owns == 1 && dictionary)
        CFRelease(dictionary);
    owns = 0;
    dictionary = nullptr;
}

void ZDPlistHelp::Reset() { Clear(); }

int ZDPlistHelp::Attach(CFTypeRef newDictionary, int newOwns) {
    // The previous dictionary is let go first, so even a failed Attach with nullptr leaves the
    // view empty.
    Clear();
    if (!newDictionary)
        return 0;
    dictionary = newDictionary;
    owns = newOwns;
    return 1;
}

int ZDPlistHelp::IsValid() const { return dictionary ? 1 : 0; }

CFStringRef ZDPlistHelp::CreateKey(const char* key) { return ZDStringCreateWithUtf8OrAscii(key); }

CFArrayRef ZDPlistHelp::CopyAllKeys() {
    if (!IsValid())
        return nullptr;
    return ZDDictionaryCopyAllKeys(dictionary);
}

CFArrayRef ZDPlistHelp::CopyAllValues() {
    if (!IsValid())
        return nullptr;
    return ZDDictionaryCopyAllValues(dictionary);
}

// A value of any type counts; a null key gives nullptr from CreateKey and so 0 here.
int ZDPlistHelp::HasKey(const char* key) { return GetObject(key) ? 1 : 0; }

int ZDPlistHelp::RemoveAllKeys() {
    if (!IsValid())
        return 0;
    ZDDictionaryRemoveAll(dictionary);
    return ZDDictionaryGetCount(dictionary) == 0 ? 1 : 0;
}

int ZDPlistHelp::RemoveKey(const char* key) {
    if (!IsValid())
        return 0;
    CFRef<CFStringRef> cfKey(CreateKey(key));
    if (!cfKey)
        return 0;
    ZDDictionaryRemoveValue(dictionary, cfKey);
    // 1 when the key has no value afterwards, which also holds for a key that was never there.
    return ZDDictionaryGetObjectForKey(dictionary, cfKey) ? 0 : 1;
}

CFTypeRef ZDPlistHelp::GetObject(const char* key) {
    if (!IsValid())
        return nullptr;
    CFRef<CFStringRef> cfKey(CreateKey(key));
    if (!cfKey)
        return nullptr;
    return ZDDictionaryGetObjectForKey(dictionary, cfKey);
}

CFNumberRef ZDPlistHelp::GetNumber(const char* key) {
    CFTypeRef value = GetObject(key);
    return HasType(value, CFNumberGetTypeID()) ? (CFNumberRef)value : nullptr;
}

CFNumberRef ZDPlistHelp::GetCFNumber(const char* key) { return GetNumber(key); }

CFArrayRef ZDPlistHelp::GetArray(const char* key) {
    CFTypeRef value = GetObject(key);
    return HasType(value, CFArrayGetTypeID()) ? (CFArrayRef)value : nullptr;
}

CFStringRef ZDPlistHelp::GetCFString(const char* key) {
    CFTypeRef value = GetObject(key);
    return HasType(value, CFStringGetTypeID()) ? (CFStringRef)value : nullptr;
}

CFDictionaryRef ZDPlistHelp::GetDictionary(const char* key) {
    CFTypeRef value = GetObject(key);
    return HasType(value, CFDictionaryGetTypeID()) ? (CFDictionaryRef)value : nullptr;
}

std::string ZDPlistHelp::GetString(const char* key) {
    CFStringRef value = GetCFString(key);
    unsigned int length = ZDStringGetLength(value);
    // A missing value, a value of another type and an empty string all give an empty string.
    if (!value || length == 0)
        return std::string();
    char* copy = ZDStringCopyUtf8CString(value);
    // When the UTF-8 conversion gives nothing the ASCII form is tried; only when both fail does
    // the code read the raw UTF-16 units below.
    if (!copy)
        copy = ZDStringCopyCString(value, ZD_ASCII_STRING_ENCODING);
    if (copy) {
        std::string text = copy;
        ZDStringFreeCString(copy);
        return text;
    }
    // Two bytes per UTF-16 unit plus two more: a 3-unit string asks for 8 bytes.
    UniChar* units = (UniChar*)ZDZoneMalloc(nullptr, 2 * size_t(length) + 2);
    if (!units)
        return std::string();
    CFStringGetCharacters(value, CFRangeMake(0, CFIndex(length)), units);
    // Each UniChar widens to one wchar_t; the wide string holds its own copy, so the zone buffer
    // can be freed before WideToUtf8 runs.
    std::wstring wide(units, units + length);
    ZDZoneFree(nullptr, units);
    return WideToUtf8(wide.c_str());
}

// Does not test IsValid itself; each caller does so first. Returns 1 only when a lookup right
// after the write finds a value under the key.
int ZDPlistHelp::StoreNew(CFTypeRef value, const char* key) {
    CFRef<CFStringRef> cfKey(CreateKey(key));
    if (!cfKey)
        return 0;
    ZDDictionarySetValue(dictionary, value, cfKey);
    return ZDDictionaryGetObjectForKey(dictionary, cfKey) ? 1 : 0;
}

int ZDPlistHelp::SetTyped(CFTypeRef value, CFTypeID type, const char* key) {
    if (!IsValid() || !key || !key[0] || !value)
        return 0;
    // Type 0 accepts any type, which is how SetObject stores values unchecked; any other type must
    // match the value's CF type ID exactly.
    if (type != 0 && CFGetTypeID(value) != type)
        return 0;
    return StoreNew(value, key);
}

int ZDPlistHelp::SetObject(CFTypeRef value, const char* key) { return SetTyped(value, 0, key); }

int ZDPlistHelp::SetData(CFTypeRef value, const char* key) { return SetTyped(value, CFDataGetTypeID(), key); }

int ZDPlistHelp::SetArray(CFTypeRef value, const char* key) { return SetTyped(value, CFArrayGetTypeID(), key); }

int ZDPlistHelp::SetCFString(CFTypeRef value, const char* key) { return SetTyped(value, CFStringGetTypeID(), key); }

int ZDPlistHelp::SetNumber(CFTypeRef value, const char* key) { return SetTyped(value, CFNumberGetTypeID(), key); }

int ZDPlistHelp::SetDictionary(CFTypeRef value, const char* key) {
    return SetTyped(value, CFDictionaryGetTypeID(), key);
}

int ZDPlistHelp::SetString(const char* value, const char* key) {
    // Unlike SetCFString, an empty C string is refused here before any CF string is made.
    if (!IsValid() || !key || !key[0] || !value || !value[0])
        return 0;
    CFRef<CFStringRef> string(ZDStringCreateWithUtf8OrAscii(value));
    if (!string)
        return 0;
    return StoreNew(string, key);
}

// ZD_PLIST_TYPED(Int, int, int) defines GetInt and SetInt. The getter hands the raw value, of any
// type, to ZDObjectGet<Name>Value with no type check here; the setter wraps the value in a new CF
// number, stores it, and the CFRef drops the local reference.
#define ZD_PLIST_TYPED(Name, CType, ArgType) \
    CType ZDPlistHelp::Get##Name(const char* key) { return ZDObjectGet##Name##Value(GetObject(key)); } \
    int ZDPlistHelp::Set##Name(ArgType value, const char* key) { \
        if (!IsValid() || !key || !key[0]) \
            return 0; \
        CFRef<CFNumberRef> number(ZDNumberCreate##Name(value)); \
        if (!number) \
            return 0; \
        return StoreNew(number, key); \
    }

// Long and ULong use int and unsigned int, the same C types as Int and UInt; LongLong and
// ULongLong carry 64-bit values.
ZD_PLIST_TYPED(Char, signed char, signed char)
ZD_PLIST_TYPED(Bool, int, int)
ZD_PLIST_TYPED(UChar, unsigned char, unsigned char)
ZD_PLIST_TYPED(Short, short, short)
ZD_PLIST_TYPED(UShort, unsigned short, unsigned short)
ZD_PLIST_TYPED(Int, int, int)
ZD_PLIST_TYPED(UInt, unsigned int, unsigned int)
ZD_PLIST_TYPED(Long, int, int)
ZD_PLIST_TYPED(ULong, unsigned int, unsigned int)
ZD_PLIST_TYPED(LongLong, long long, long long)
ZD_PLIST_TYPED(ULongLong, unsigned long long, unsigned long long)
ZD_PLIST_TYPED(Float, float, float)
ZD_PLIST_TYPED(Double, double, double)
ZD_PLIST_TYPED(Integer, int, int)
ZD_PLIST_TYPED(UInteger, unsigned int, unsigned int)

#undef ZD_PLIST_TYPED

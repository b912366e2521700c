// Small helpers shared by the property-list tests.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include "cf_test_support.h"
#include <malloc.h>
#include <windows.h>

#include <string.h>

#include <memory>
#include <string>
#include <type_traits>

namespace plisttest {

// Adopts one owned CF reference.
template <typename T> CFHolder<T> Own(T cf) { return CFHolder<T>(cf); }

inline CFDataRef MakeData(const std::string &bytes) {
    return CFDataCreate(nullptr, reinterpret_cast<const UInt8 *>(bytes.data()), (CFIndex)bytes.size());
}

inline CFStringRef MakeString(const std::string &utf8) {
    return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8 *>(utf8.data()), (CFIndex)utf8.size(),
                                   kCFStringEncodingUTF8, false);
}

inline std::string Utf8(CFStringRef s) {
    if (!s) return "(null)";
    CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(s), kCFStringEncodingUTF8) + 1;
    std::string out((size_t)size, '\0');
    if (!CFStringGetCString(s, out.data(), size, kCFStringEncodingUTF8)) return "(unconvertible)";
    out.resize(strlen(out.c_str()));
    return out;
}

inline std::string Bytes(CFDataRef data) {
    if (!data) return std::string();
    return std::string(reinterpret_cast<const char *>(CFDataGetBytePtr(data)), (size_t)CFDataGetLength(data));
}

// Parses XML text; the error text, when there is one, goes to *error.
inline CFPropertyListRef ParseXml(const std::string &xml, CFOptionFlags option = kCFPropertyListImmutable,
                                  std::string *error = nullptr) {
    CFHolder<CFDataRef> data = Own(MakeData(xml));
    CFStringRef errorString = nullptr;
    CFPropertyListRef plist = CFPropertyListCreateFromXMLData(nullptr, data.get(), option, &errorString);
    if (error) *error = errorString ? Utf8(errorString) : std::string();
    if (errorString) CFRelease(errorString);
    return plist;
}

inline std::string ToXml(CFPropertyListRef plist) {
    CFHolder<CFDataRef> data = Own(CFPropertyListCreateXMLData(nullptr, plist));
    return data ? Bytes(data.get()) : std::string("(no data)");
}

inline const char kPlistHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";

// A whole document around one value's XML.
inline std::string Doc(const std::string &body) { return std::string(kPlistHead) + body + "\n</plist>\n"; }

// xorshift64*: the same sequence everywhere, unlike the standard distributions.
struct Rng {
    uint64_t state;
    uint64_t Next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1Dull;
    }
    size_t Below(size_t n) { return n ? (size_t)(Next() % n) : 0; }
};

// A figure that comes back to its earlier value once everything made since has been freed:
// the library's count of live objects when it exports one, else the bytes in use on the C
// runtime heap (which the library allocates from). Take the first reading after a warm-up.
inline long long LeakProbe() {
    typedef CFIndex (*LiveCountFunction)(void);
    static const LiveCountFunction liveCount = reinterpret_cast<LiveCountFunction>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("qzcfutil.dll"), "__QZCFLiveObjectCount")));
    if (liveCount) return liveCount();
    _HEAPINFO info = {};
    long long used = 0;
    while (_heapwalk(&info) == _HEAPOK)
        if (info._useflag == _USEDENTRY) used += (long long)info._size;
    return used;
}

} // namespace plisttest

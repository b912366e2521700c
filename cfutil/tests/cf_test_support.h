// Small helpers shared by the library's tests.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include "core/CFRef.h"

#include <memory>
#include <string>
#include <type_traits>

namespace cftest {

// Adopts one owned CF reference.
template <typename T> CFRef<T> Take(T cf) { return CFRef<T>(cf); }

// A new number of that type holding value (whose C type matches it).
template <typename T> CFRef<CFNumberRef> Num(CFNumberType type, T value) {
    return Take(CFNumberCreate(nullptr, type, &value));
}

// A new string of UTF-8 text (embedded zeros allowed).
inline CFRef<CFStringRef> Str(const std::string &utf8) {
    return Take(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8 *>(utf8.data()),
                                        static_cast<CFIndex>(utf8.size()), kCFStringEncodingUTF8, false));
}

inline CFRef<CFMutableStringRef> MutableStr(const std::string &utf8) {
    CFRef<CFStringRef> s = Str(utf8);
    return Take(CFStringCreateMutableCopy(nullptr, 0, s.get()));
}

// The string's text in UTF-8; "(null)" for NULL.
inline std::string Text(CFStringRef s) {
    if (!s) return "(null)";
    CFIndex length = CFStringGetLength(s);
    CFIndex used = 0;
    CFStringGetBytes(s, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false, nullptr, 0, &used);
    std::string out(static_cast<size_t>(used), '\0');
    CFStringGetBytes(s, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false,
                     reinterpret_cast<UInt8 *>(out.data()), used, &used);
    return out;
}

inline std::string Description(CFTypeRef cf) {
    CFRef<CFStringRef> d = Take(CFCopyDescription(cf));
    return Text(d.get());
}

} // namespace cftest

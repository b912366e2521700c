// Small helpers shared by the library's tests.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <memory>
#include <string>
#include <type_traits>

// Owns one CF reference of the library under test and releases it at its
// end; it converts to the reference, as the library's functions take it.
struct CFReleaser {
    void operator()(const void *cf) const { CFRelease(cf); }
};
template <class T> class CFHolder : public std::unique_ptr<std::remove_pointer_t<T>, CFReleaser> {
public:
    using std::unique_ptr<std::remove_pointer_t<T>, CFReleaser>::unique_ptr;
    operator T() const { return this->get(); }
};

namespace cftest {

// Adopts one owned CF reference.
template <typename T> CFHolder<T> Take(T cf) { return CFHolder<T>(cf); }

// A new number of that type holding value (whose C type matches it).
template <typename T> CFHolder<CFNumberRef> Num(CFNumberType type, T value) {
    return Take(CFNumberCreate(nullptr, type, &value));
}

// A new string of UTF-8 text (embedded zeros allowed).
inline CFHolder<CFStringRef> Str(const std::string &utf8) {
    return Take(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8 *>(utf8.data()),
                                        static_cast<CFIndex>(utf8.size()), kCFStringEncodingUTF8, false));
}

inline CFHolder<CFMutableStringRef> MutableStr(const std::string &utf8) {
    CFHolder<CFStringRef> s = Str(utf8);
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
    CFHolder<CFStringRef> d = Take(CFCopyDescription(cf));
    return Text(d.get());
}

} // namespace cftest

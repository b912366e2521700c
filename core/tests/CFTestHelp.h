// Small helpers for tests over CF objects: making and reading strings and arrays.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include "core/CFRef.h"

#include <initializer_list>
#include <string>
#include <vector>

inline CFStringRef NewString(const char* utf8) {
    return CFStringCreateWithCString(kCFAllocatorDefault, utf8, kCFStringEncodingUTF8);
}

inline CFMutableStringRef NewMutableString(const char* utf8) {
    CFStringRef s = NewString(utf8);
    CFMutableStringRef m = CFStringCreateMutableCopy(kCFAllocatorDefault, 0, s);
    CFRelease(s);
    return m;
}

// The UTF-8 text of a CF string, read through the library alone; "<null>" for nullptr
// and "<not a string>" for any other object.
inline std::string TextOf(CFTypeRef object) {
    if (!object)
        return "<null>";
    if (CFGetTypeID(object) != CFStringGetTypeID())
        return "<not a string>";
    CFStringRef s = (CFStringRef)object;
    CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(s), kCFStringEncodingUTF8) + 1;
    std::vector<char> buffer((size_t)size);
    if (!CFStringGetCString(s, buffer.data(), size, kCFStringEncodingUTF8))
        return "<unconvertible>";
    return std::string(buffer.data());
}

// The texts of an array of strings; {"<null>"} for nullptr.
inline std::vector<std::string> TextsOf(CFTypeRef array) {
    if (!array)
        return {"<null>"};
    std::vector<std::string> texts;
    CFIndex count = CFArrayGetCount((CFArrayRef)array);
    for (CFIndex i = 0; i < count; i++)
        texts.push_back(TextOf(CFArrayGetValueAtIndex((CFArrayRef)array, i)));
    return texts;
}

// A new mutable array of constant strings.
inline CFMutableArrayRef NewArray(std::initializer_list<const char*> texts) {
    CFMutableArrayRef array = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    for (const char* text : texts)
        CFArrayAppendValue(array, __CFStringMakeConstantString(text));
    return array;
}

inline CFNumberRef NewNumber(int value) { return CFNumberCreate(kCFAllocatorDefault, kCFNumberIntType, &value); }

inline std::vector<std::string> Strings(std::initializer_list<const char*> texts) {
    return std::vector<std::string>(texts.begin(), texts.end());
}

// The object model shared by every type of the library: a type identifier, an atomic
// retain count and a per-type table of finalize, equal, hash and describe operations.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <atomic>
#include <stddef.h>
#include <stdint.h>

enum : CFTypeID {
    kCFRuntimeIDNotAType = 0,
    kCFRuntimeIDAllocator,
    kCFRuntimeIDString,
    kCFRuntimeIDData,
    kCFRuntimeIDArray,
    kCFRuntimeIDDictionary,
    kCFRuntimeIDNumber,
    kCFRuntimeIDBoolean,
    kCFRuntimeIDCharacterSet,
    kCFRuntimeIDDate,
    kCFRuntimeIDURL,
    kCFRuntimeIDWriteStream,
    kCFRuntimeIDCount
};

struct CFRuntimeClass {
    const char *className;
    // Frees what the object owns; the object's own block is freed by the runtime. May be NULL.
    void (*finalize)(CFTypeRef cf);
    // Called only for two distinct objects of this type. NULL: identity.
    Boolean (*equal)(CFTypeRef cf1, CFTypeRef cf2);
    // Equal objects must hash alike. NULL: the address.
    CFHashCode (*hash)(CFTypeRef cf);
    // A new string. NULL: "<className 0x...>".
    CFStringRef (*copyDescription)(CFTypeRef cf);
};

// Every object starts with this header.
struct CFRuntimeBase {
    std::atomic<int32_t> retainCount;
    CFTypeID typeID;
    uint32_t flags; // bits of the object's own type
};

// The retain count of objects that never end (constant strings, booleans, predefined sets).
constexpr int32_t kCFRuntimeImmortal = INT32_MAX;

// A zero-filled object of size bytes (header included) with a retain count of 1; NULL when
// memory runs out.
void *CFRuntimeCreateInstance(CFTypeID typeID, size_t size);
// Prepares a never-freed object made at run time.
void CFRuntimeInitImmortal(CFRuntimeBase *base, CFTypeID typeID);
// The header of a static object, constant-initialised: CF_RUNTIME_STATIC_BASE(kCFRuntimeIDBoolean).
#define CF_RUNTIME_STATIC_BASE(typeID) \
    { {kCFRuntimeImmortal}, (typeID), 0 }

inline CFTypeID CFRuntimeTypeOf(CFTypeRef cf) {
    return cf ? static_cast<const CFRuntimeBase *>(cf)->typeID : kCFRuntimeIDNotAType;
}
inline bool CFRuntimeIsType(CFTypeRef cf, CFTypeID typeID) { return cf && CFRuntimeTypeOf(cf) == typeID; }

// The per-type tables, defined beside each type.
extern const CFRuntimeClass kCFAllocatorClass;
extern const CFRuntimeClass kCFStringClass;
extern const CFRuntimeClass kCFDataClass;
extern const CFRuntimeClass kCFArrayClass;
extern const CFRuntimeClass kCFDictionaryClass;
extern const CFRuntimeClass kCFNumberClass;
extern const CFRuntimeClass kCFBooleanClass;
extern const CFRuntimeClass kCFCharacterSetClass;
extern const CFRuntimeClass kCFDateClass;
extern const CFRuntimeClass kCFURLClass;
extern const CFRuntimeClass kCFWriteStreamClass;

// A new string from an ASCII or UTF-8 C text (never NULL unless memory runs out).
CFStringRef CFRuntimeCreateStringFromUtf8(const char *text);

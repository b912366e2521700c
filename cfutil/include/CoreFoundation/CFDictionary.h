// Hash tables from keys to values, keyed by the key callbacks' hash and equality.
#ifndef QZCF_CFDICTIONARY_H
#define QZCF_CFDICTIONARY_H

#include <CoreFoundation/CFBase.h>

#ifdef __cplusplus
extern "C" {
#endif

// A retain callback returns a pointer rather than nothing, so it can hand back a different pointer
// from the one it was given. Both callback structures take this type and the release type below.
typedef const void *(*CFDictionaryRetainCallBack)(CFAllocatorRef allocator, const void *value);
typedef void (*CFDictionaryReleaseCallBack)(CFAllocatorRef allocator, const void *value);
typedef CFStringRef (*CFDictionaryCopyDescriptionCallBack)(const void *value);
typedef Boolean (*CFDictionaryEqualCallBack)(const void *value1, const void *value2);
// Only the key callbacks carry a hash, since the table is keyed by key hash and equality. Values
// are never placed by hash, so they need equality alone.
typedef CFHashCode (*CFDictionaryHashCallBack)(const void *value);

// Positional brace initialisers must follow this field order: version, retain, release,
// copyDescription, equal, hash.
typedef struct {
    CFIndex version;
    CFDictionaryRetainCallBack retain;
    CFDictionaryReleaseCallBack release;
    CFDictionaryCopyDescriptionCallBack copyDescription;
    CFDictionaryEqualCallBack equal;
    CFDictionaryHashCallBack hash;
} CFDictionaryKeyCallBacks;

// This has the same first five fields, in the same order, as CFDictionaryKeyCallBacks, but no
// hash. An initialiser written for the key structure, minus its last entry, fits here.
typedef struct {
    CFIndex version;
    CFDictionaryRetainCallBack retain;
    CFDictionaryReleaseCallBack release;
    CFDictionaryCopyDescriptionCallBack copyDescription;
    CFDictionaryEqualCallBack equal;
} CFDictionaryValueCallBacks;

// CF objects: retained while held, compared with CFEqual, hashed with CFHash.
CF_EXPORT extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
// Pairing this with kCFTypeDictionaryKeyCallBacks makes both keys and values CF objects that are
// retained while held.
CF_EXPORT extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;

// Called once per entry with that entry's key and value, plus the caller's context pointer passed
// through unchanged.
typedef void (*CFDictionaryApplierFunction)(const void *key, const void *value, void *context);

// The const reference is for reading. A CFMutableDictionaryRef converts to it implicitly in C, so
// every reading function also accepts a mutable dictionary.
typedef const struct __CFDictionary *CFDictionaryRef;
typedef struct __CFDictionary *CFMutableDictionaryRef;

// Compare this with CFGetTypeID on an object to test whether it is a dictionary.
CF_EXPORT CFTypeID CFDictionaryGetTypeID(void);

// Keys first, then values. NULL callbacks: plain pointers, compared and hashed by identity.
CF_EXPORT CFDictionaryRef CFDictionaryCreate(CFAllocatorRef allocator, const void **keys, const void **values,
                                             CFIndex numValues, const CFDictionaryKeyCallBacks *keyCallBacks,
                                             const CFDictionaryValueCallBacks *valueCallBacks);
// Like every Create result, the copy is owned by the caller and released once with CFRelease.
CF_EXPORT CFDictionaryRef CFDictionaryCreateCopy(CFAllocatorRef allocator, CFDictionaryRef theDict);
// capacity 0 means no limit.
CF_EXPORT CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
                                                           const CFDictionaryKeyCallBacks *keyCallBacks,
                                                           const CFDictionaryValueCallBacks *valueCallBacks);
// Like every Create result, the copy is owned by the caller and released once with CFRelease.
CF_EXPORT CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef allocator, CFIndex capacity,
                                                               CFDictionaryRef theDict);

// The number of key-value pairs.
CF_EXPORT CFIndex CFDictionaryGetCount(CFDictionaryRef theDict);
// The key is matched with the dictionary's key callbacks.
CF_EXPORT Boolean CFDictionaryContainsKey(CFDictionaryRef theDict, const void *key);
// The value is matched with the dictionary's value equality callback.
CF_EXPORT Boolean CFDictionaryContainsValue(CFDictionaryRef theDict, const void *value);
// NULL when absent.
CF_EXPORT const void *CFDictionaryGetValue(CFDictionaryRef theDict, const void *key);
// This separates an absent key from a key stored with a NULL value. CFDictionaryGetValue returns
// NULL for both cases.
CF_EXPORT Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef theDict, const void *key, const void **value);
// Keys and values in the same order; either pointer may be NULL.
CF_EXPORT void CFDictionaryGetKeysAndValues(CFDictionaryRef theDict, const void **keys, const void **values);
// The applier is called for each entry. context reaches every call unchanged.
CF_EXPORT void CFDictionaryApplyFunction(CFDictionaryRef theDict, CFDictionaryApplierFunction applier, void *context);

// Changing a mutable dictionary (calls on an immutable one change nothing).
CF_EXPORT void CFDictionaryAddValue(CFMutableDictionaryRef theDict, const void *key, const void *value);
// Takes the key and value as pointers; what is kept is governed by the dictionary's callbacks.
CF_EXPORT void CFDictionarySetValue(CFMutableDictionaryRef theDict, const void *key, const void *value);
// Same arguments as CFDictionarySetValue.
CF_EXPORT void CFDictionaryReplaceValue(CFMutableDictionaryRef theDict, const void *key, const void *value);
// The key is matched with the key callbacks.
CF_EXPORT void CFDictionaryRemoveValue(CFMutableDictionaryRef theDict, const void *key);
// Empties the dictionary.
CF_EXPORT void CFDictionaryRemoveAllValues(CFMutableDictionaryRef theDict);

#ifdef __cplusplus
}
#endif

#endif

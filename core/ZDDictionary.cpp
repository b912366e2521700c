/*
 * Offers checked access to CF dictionaries: each function tests its arguments with ZDIsDictionary
 * or ZDIsArray before casting and calling CFDictionary. Dictionaries made here use the CFType
 * callbacks, so they retain their keys and values. EntryBlock copies a dictionary's key and value
 * pointers into one zone block that it frees on scope exit; copying all keys or values and adding
 * entries read through it. Several copy functions return a new empty mutable array instead of
 * nullptr on bad input, so callers still get an object to release.
 */
#include "core/ZDDictionary.h"

#include <stdarg.h>

#include "core/CFRef.h"
#include "core/NullEndedArguments.h"
#include "core/ZDArray.h"
#include "core/ZDTypeTest.h"
#include "core/ZDZone.h"

namespace {

// Unchecked casts; callers test ZDIsDictionary first.
CFDictionaryRef AsDictionary(CFTypeRef object) { return (CFDictionaryRef)object; }

CFMutableDictionaryRef AsMutable(CFTypeRef object) { return (CFMutableDictionaryRef)object; }

// The keys and values of a dictionary in one temporary block: keys first, then values.
struct EntryBlock {
    // Leaves every pointer null and count 0 when the dictionary is empty or allocation fails, so
    // loops bounded by count do nothing. For 3 entries the block holds 6 pointers: keys in slots 0
    // to 2, values in 3 to 5. The pointers are not retained and stay valid only while the
    // dictionary is unchanged.
    explicit EntryBlock(CFTypeRef dictionary) : block(nullptr), keys(nullptr), values(nullptr), count(0) {
        CFIndex n = CFDictionaryGetCount(AsDictionary(dictionary));
        if (n <= 0)
            return;
        block = (const void**)ZDZoneCalloc(nullptr, (size_t)n * 2, sizeof(void*));
        if (!block)
            return;
        keys = block;
        values = block + n;
        count = n;
        CFDictionaryGetKeysAndValues(AsDictionary(dictionary), keys, values);
    }
    ~EntryBlock() { ZDZoneFree(nullptr, block); }
    // Copying is deleted so the block has one owner and is freed once.
    EntryBlock(const EntryBlock&) = delete;
    EntryBlock& operator=(const EntryBlock&) = delete;

    // Start of the allocation; keys aliases it and values points count slots further in.
    const void** block;
    const void** keys;
    const void** values;
    CFIndex count;
};

CFArrayRef CopyKeysOrValues(CFTypeRef dictionary, bool wantKeys) {
    // An empty or non-dictionary input gives a new empty mutable array rather than nullptr.
    if (!ZDIsDictionary(dictionary) || CFDictionaryGetCount(AsDictionary(dictionary)) == 0)
        return ZDArrayCreateMutable();
    EntryBlock entries(dictionary);
    if (!entries.block)
        return ZDArrayCreateMutable();
    // kCFTypeArrayCallBacks makes the array retain each element, so it outlives the borrowed
    // pointers in the block.
    return CFArrayCreate(kCFAllocatorDefault, wantKeys ? entries.keys : entries.values, entries.count,
                         &kCFTypeArrayCallBacks);
}

// Context for CollectKeyForValue: the value sought and the array that gathers its keys.
struct KeySearch {
    CFTypeRef value;
    CFMutableArrayRef keys;
};

void CollectKeyForValue(const void* key, const void* value, void* context) {
    KeySearch* search = (KeySearch*)context;
    // Compares by pointer identity, not CFEqual, so an equal but distinct value object does not
    // match.
    if (value == search->value)
        CFArrayAppendValue(search->keys, key);
}

}  // namespace

CFTypeID ZDDictionaryGetTypeID() { return CFDictionaryGetTypeID(); }

unsigned int ZDDictionaryGetCount(CFTypeRef dictionary) {
    if (!ZDIsDictionary(dictionary))
        return 0;
    return (unsigned int)CFDictionaryGetCount(AsDictionary(dictionary));
}

CFArrayRef ZDDictionaryCopyAllKeys(CFTypeRef dictionary) { return CopyKeysOrValues(dictionary, true); }

CFArrayRef ZDDictionaryCopyAllValues(CFTypeRef dictionary) { return CopyKeysOrValues(dictionary, false); }

CFMutableDictionaryRef ZDDictionaryCreateMutable() {
    return CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                     &kCFTypeDictionaryValueCallBacks);
}

CFMutableDictionaryRef ZDDictionaryCreateMutableCopy(CFTypeRef dictionary) {
    // A non-dictionary gives a new empty mutable dictionary.
    if (!ZDIsDictionary(dictionary))
        return ZDDictionaryCreateMutable();
    return CFDictionaryCreateMutableCopy(kCFAllocatorDefault, 0, AsDictionary(dictionary));
}

CFDictionaryRef ZDDictionaryCreateWithObjectsForKeys(CFTypeRef objects, CFTypeRef keys) {
    if (!ZDIsArray(objects) || !ZDIsArray(keys))
        return nullptr;
    CFIndex n = CFArrayGetCount((CFArrayRef)objects);
    // Fewer keys than objects gives nullptr; extra keys are ignored, so two objects with keys k1,
    // k2, k3 pair with k1 and k2 only.
    if (CFArrayGetCount((CFArrayRef)keys) < n)
        return nullptr;
    const void** block = nullptr;
    // With no objects the block stays null and CFDictionaryCreate gets a count of 0, giving an
    // empty dictionary.
    if (n > 0) {
        block = (const void**)ZDZoneCalloc(nullptr, (size_t)n * 2, sizeof(void*));
        if (!block)
            return nullptr;
        // Keys fill the first n slots and objects the next n, so entries pair by index.
        CFArrayGetValues((CFArrayRef)keys, CFRangeMake(0, n), block);
        CFArrayGetValues((CFArrayRef)objects, CFRangeMake(0, n), block + n);
    }
    CFDictionaryRef result = CFDictionaryCreate(kCFAllocatorDefault, block, block ? block + n : nullptr, n,
                                                &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    ZDZoneFree(nullptr, block);
    return result;
}

CFDictionaryRef ZDDictionaryCreateWithObjectsAndKeys(CFTypeRef firstValue, ...) {
    // A null first argument gives an empty mutable dictionary.
    if (!firstValue)
        return ZDDictionaryCreateMutable();
    va_list args;
    va_start(args, firstValue);
    // The count includes firstValue; an odd count means a value without a key and gives nullptr.
    // value1, key1, value2, key2, nullptr counts 4, so pairs is 2.
    CFIndex count = 1 + CountUntilNull(args);
    if (count % 2) {
        va_end(args);
        return nullptr;
    }
    CFIndex pairs = count / 2;
    const void** block = (const void**)ZDZoneCalloc(nullptr, (size_t)count, sizeof(void*));
    if (!block) {
        va_end(args);
        return nullptr;
    }
    // Arguments arrive value first, so values take the first half of the block and keys the
    // second.
    const void** values = block;
    const void** keys = block + pairs;
    values[0] = firstValue;
    keys[0] = va_arg(args, CFTypeRef);
    for (CFIndex i = 1; i < pairs; i++) {
        values[i] = va_arg(args, CFTypeRef);
        keys[i] = va_arg(args, CFTypeRef);
    }
    va_end(args);
    CFDictionaryRef result = CFDictionaryCreate(kCFAllocatorDefault, keys, values, pairs,
                                                &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    ZDZoneFree(nullptr, block);
    return result;
}

CFTypeRef ZDDictionaryGetValue(CFTypeRef dictionary, CFTypeRef key) {
    // A null key is caught here rather than passed to CF.
    if (!key || !ZDIsDictionary(dictionary))
        return nullptr;
    return CFDictionaryGetValue(AsDictionary(dictionary), key);
}

CFTypeRef ZDDictionaryGetObjectForKey(CFTypeRef dictionary, CFTypeRef key) {
    return ZDDictionaryGetValue(dictionary, key);
}

void ZDDictionarySetValue(CFTypeRef dictionary, CFTypeRef value, CFTypeRef key) {
    // Takes value before key, the reverse of CFDictionarySetValue; a null value is ignored.
    if (!value || !key || !ZDIsDictionary(dictionary))
        return;
    CFDictionarySetValue(AsMutable(dictionary), key, value);
}

void ZDDictionaryRemoveValue(CFTypeRef dictionary, CFTypeRef key) {
    if (!key || !ZDIsDictionary(dictionary))
        return;
    CFDictionaryRemoveValue(AsMutable(dictionary), key);
}

void ZDDictionaryRemoveAll(CFTypeRef dictionary) {
    if (ZDIsDictionary(dictionary))
        CFDictionaryRemoveAllValues(AsMutable(dictionary));
}

CFMutableArrayRef ZDDictionaryCopyObjectsForKeys(CFTypeRef dictionary, CFTypeRef keys) {
    CFMutableArrayRef result = ZDArrayCreateMutable();
    if (!result || !ZDIsDictionary(dictionary) || !ZDIsArray(keys))
        return result;
    CFIndex count = CFArrayGetCount((CFArrayRef)keys);
    // Keys with no value are skipped, so the result can be shorter than keys and its indices need
    // not line up with them.
    for (CFIndex i = 0; i < count; i++) {
        CFTypeRef value = ZDDictionaryGetValue(dictionary, CFArrayGetValueAtIndex((CFArrayRef)keys, i));
        if (value)
            CFArrayAppendValue(result, value);
    }
    return result;
}

CFMutableArrayRef ZDDictionaryCopyKeysForObject(CFTypeRef dictionary, CFTypeRef value) {
    CFMutableArrayRef result = ZDArrayCreateMutable();
    if (!result || !value || !ZDIsDictionary(dictionary))
        return result;
    KeySearch search = {value, result};
    // Every matching key is collected, in the order CFDictionaryApplyFunction visits the entries.
    CFDictionaryApplyFunction(AsDictionary(dictionary), CollectKeyForValue, &search);
    return result;
}

void ZDDictionaryRemoveObjectsForKeys(CFTypeRef dictionary, CFTypeRef keys) {
    if (!ZDIsDictionary(dictionary) || !ZDIsArray(keys))
        return;
    // The key array may live only as a value of the dictionary: hold a copy while removing.
    CFRef<CFArrayRef> copy(CFArrayCreateCopy(kCFAllocatorDefault, (CFArrayRef)keys));
    // If the copy cannot be made, nothing is removed.
    if (!copy)
        return;
    CFIndex count = CFArrayGetCount(copy);
    for (CFIndex i = 0; i < count; i++)
        ZDDictionaryRemoveValue(dictionary, CFArrayGetValueAtIndex(copy, i));
}

void ZDDictionaryAddEntries(CFTypeRef target, CFTypeRef source) {
    // Adding a dictionary to itself is skipped, since it would change nothing.
    if (!ZDIsDictionary(target) || !ZDIsDictionary(source) || target == source)
        return;
    EntryBlock entries(source);
    // Reads from the EntryBlock snapshot; keys already in target take the source's value.
    for (CFIndex i = 0; i < entries.count; i++)
        CFDictionarySetValue(AsMutable(target), entries.keys[i], entries.values[i]);
}

void ZDDictionaryMergeOrClear(CFTypeRef target, CFTypeRef source) {
    // A non-dictionary source clears the target instead of leaving it as is.
    if (ZDIsDictionary(source))
        ZDDictionaryAddEntries(target, source);
    else
        ZDDictionaryRemoveAll(target);
}

CFStringRef ZDDictionaryCopyDescription(CFTypeRef dictionary) {
    if (!ZDIsDictionary(dictionary))
        return nullptr;
    return CFCopyDescription(dictionary);
}

int ZDObjectIsEqual(CFTypeRef object, CFTypeRef other) {
    // Null is tested before identity, so two nulls give 0, unlike ZDDataIsEqual.
    if (!object || !other)
        return 0;
    if (object == other)
        return 1;
    return CFEqual(object, other) ? 1 : 0;
}

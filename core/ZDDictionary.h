// Type-testing functions over CF dictionaries. A NULL or non-dictionary
// argument gives 0 or NULL and changes nothing; copies give new empty objects.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

CFTypeID ZDDictionaryGetTypeID();

unsigned int ZDDictionaryGetCount(CFTypeRef dictionary);
CFArrayRef ZDDictionaryCopyAllKeys(CFTypeRef dictionary);
CFArrayRef ZDDictionaryCopyAllValues(CFTypeRef dictionary);

CFMutableDictionaryRef ZDDictionaryCreateMutable();
CFMutableDictionaryRef ZDDictionaryCreateMutableCopy(CFTypeRef dictionary);
CFDictionaryRef ZDDictionaryCreateWithObjectsForKeys(CFTypeRef objects, CFTypeRef keys);
// value, key, value, key, ..., NULL
CFDictionaryRef ZDDictionaryCreateWithObjectsAndKeys(CFTypeRef firstValue, ...);

CFTypeRef ZDDictionaryGetValue(CFTypeRef dictionary, CFTypeRef key);
CFTypeRef ZDDictionaryGetObjectForKey(CFTypeRef dictionary, CFTypeRef key);
void ZDDictionarySetValue(CFTypeRef dictionary, CFTypeRef value, CFTypeRef key);
void ZDDictionaryRemoveValue(CFTypeRef dictionary, CFTypeRef key);
void ZDDictionaryRemoveAll(CFTypeRef dictionary);

CFMutableArrayRef ZDDictionaryCopyObjectsForKeys(CFTypeRef dictionary, CFTypeRef keys);
CFMutableArrayRef ZDDictionaryCopyKeysForObject(CFTypeRef dictionary, CFTypeRef value);
void ZDDictionaryRemoveObjectsForKeys(CFTypeRef dictionary, CFTypeRef keys);
void ZDDictionaryAddEntries(CFTypeRef target, CFTypeRef source);
void ZDDictionaryMergeOrClear(CFTypeRef target, CFTypeRef source);

CFStringRef ZDDictionaryCopyDescription(CFTypeRef dictionary);

// 1 for the same reference, CFEqual when both are non-NULL, 0 when either is NULL.
int ZDObjectIsEqual(CFTypeRef object, CFTypeRef other);

// Type-testing functions over CF dictionaries. A null or non-dictionary
// argument gives 0 or nullptr and changes nothing; copies give new empty objects.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

// kept: no caller in this program
CFTypeID ZDDictionaryGetTypeID();

unsigned int ZDDictionaryGetCount(CFTypeRef dictionary);
CFArrayRef ZDDictionaryCopyAllKeys(CFTypeRef dictionary);
CFArrayRef ZDDictionaryCopyAllValues(CFTypeRef dictionary);

CFMutableDictionaryRef ZDDictionaryCreateMutable();
CFMutableDictionaryRef ZDDictionaryCreateMutableCopy(CFTypeRef dictionary);
// kept: no caller in this program
CFDictionaryRef ZDDictionaryCreateWithObjectsForKeys(CFTypeRef objects, CFTypeRef keys);
// value, key, value, key, ..., nullptr
// kept: no caller in this program
CFDictionaryRef ZDDictionaryCreateWithObjectsAndKeys(CFTypeRef firstValue, ...);

CFTypeRef ZDDictionaryGetValue(CFTypeRef dictionary, CFTypeRef key);
CFTypeRef ZDDictionaryGetObjectForKey(CFTypeRef dictionary, CFTypeRef key);
void ZDDictionarySetValue(CFTypeRef dictionary, CFTypeRef value, CFTypeRef key);
void ZDDictionaryRemoveValue(CFTypeRef dictionary, CFTypeRef key);
void ZDDictionaryRemoveAll(CFTypeRef dictionary);

// kept: no caller in this program
CFMutableArrayRef ZDDictionaryCopyObjectsForKeys(CFTypeRef dictionary, CFTypeRef keys);
// kept: no caller in this program
CFMutableArrayRef ZDDictionaryCopyKeysForObject(CFTypeRef dictionary, CFTypeRef value);
// kept: no caller in this program
void ZDDictionaryRemoveObjectsForKeys(CFTypeRef dictionary, CFTypeRef keys);
void ZDDictionaryAddEntries(CFTypeRef target, CFTypeRef source);
// kept: no caller in this program
void ZDDictionaryMergeOrClear(CFTypeRef target, CFTypeRef source);

// kept: no caller in this program
CFStringRef ZDDictionaryCopyDescription(CFTypeRef dictionary);

// 1 for the same reference, CFEqual when both are non-null, 0 when either is nullptr.
// kept: no caller in this program
int ZDObjectIsEqual(CFTypeRef object, CFTypeRef other);

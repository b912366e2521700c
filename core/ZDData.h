// Type-testing functions over CF data objects. A NULL or non-data argument
// gives 0 or NULL and changes nothing; lengths and ranges count bytes.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include "core/ZDCoreTypes.h"

CFRange ZDRangeMake(unsigned int location, unsigned int length);

CFTypeID ZDDataGetTypeID();

unsigned int ZDDataGetLength(CFTypeRef data);
// The writable pointer of a mutable data, else the read-only one.
UInt8* ZDDataGetBytePtr(CFTypeRef data);
UInt8* ZDDataGetMutableBytePtr(CFTypeRef data);

// Creators: every result is owned by the caller.
CFMutableDataRef ZDDataCreateMutable();
CFMutableDataRef ZDDataCreateMutableWithLength(unsigned int length);
CFMutableDataRef ZDDataCreateMutableWithBytes(const void* bytes, unsigned int length);
CFMutableDataRef ZDDataCreateMutableCopy(CFTypeRef data);
CFDataRef ZDDataCreate(const void* bytes, unsigned int length);
// freeWhenDone 1: the data frees the bytes with the default allocator when it ends.
CFDataRef ZDDataCreateWithBytesNoCopy(const void* bytes, unsigned int length, int freeWhenDone);
CFDataRef ZDDataCreateTakingBytes(const void* bytes, unsigned int length);
CFDataRef ZDDataCreateSubdata(CFTypeRef data, unsigned int start, unsigned int length);

int ZDDataGetAllBytes(CFTypeRef data, void* buffer);
int ZDDataGetBytes(CFTypeRef data, void* buffer, unsigned int length);
int ZDDataGetBytesInRange(CFTypeRef data, void* buffer, unsigned int start, unsigned int length);
int ZDDataIsEqual(CFTypeRef data, CFTypeRef other);

// Changing a mutable data.
int ZDDataSetLength(CFTypeRef data, unsigned int length);
int ZDDataIncreaseLength(CFTypeRef data, unsigned int count);
int ZDDataAppendBytes(CFTypeRef data, const void* bytes, unsigned int length);
int ZDDataAppendData(CFTypeRef data, CFTypeRef other);
int ZDDataReplaceBytes(CFTypeRef data, unsigned int start, unsigned int length, const void* bytes);
int ZDDataReplaceBytesWithLength(CFTypeRef data, unsigned int start, unsigned int length, const void* bytes,
                                 unsigned int newLength);
int ZDDataResetBytes(CFTypeRef data, unsigned int start, unsigned int length);
int ZDDataSetData(CFTypeRef data, CFTypeRef other);

CFStringRef ZDDataCopyDescription(CFTypeRef data);

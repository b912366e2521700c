// Type-testing functions over CF data objects. A null or non-data argument
// gives 0 or nullptr and changes nothing; lengths and ranges count bytes.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include "core/ZDCoreTypes.h"

CFRange ZDRangeMake(unsigned int location, unsigned int length);

// kept: no caller in this program
CFTypeID ZDDataGetTypeID();

unsigned int ZDDataGetLength(CFTypeRef data);
// The writable pointer of a mutable data, else the read-only one.
UInt8* ZDDataGetBytePtr(CFTypeRef data);
// kept: no caller in this program
UInt8* ZDDataGetMutableBytePtr(CFTypeRef data);

// Creators: every result is owned by the caller.
CFMutableDataRef ZDDataCreateMutable();
CFMutableDataRef ZDDataCreateMutableWithLength(unsigned int length);
// kept: no caller in this program
CFMutableDataRef ZDDataCreateMutableWithBytes(const void* bytes, unsigned int length);
CFMutableDataRef ZDDataCreateMutableCopy(CFTypeRef data);
// kept: no caller in this program
CFDataRef ZDDataCreate(const void* bytes, unsigned int length);
// freeWhenDone 1: the data frees the bytes with the default allocator when it ends.
CFDataRef ZDDataCreateWithBytesNoCopy(const void* bytes, unsigned int length, int freeWhenDone);
// kept: no caller in this program
CFDataRef ZDDataCreateTakingBytes(const void* bytes, unsigned int length);
// kept: no caller in this program
CFDataRef ZDDataCreateSubdata(CFTypeRef data, unsigned int start, unsigned int length);

// kept: no caller in this program
int ZDDataGetAllBytes(CFTypeRef data, void* buffer);
// kept: no caller in this program
int ZDDataGetBytes(CFTypeRef data, void* buffer, unsigned int length);
// kept: no caller in this program
int ZDDataGetBytesInRange(CFTypeRef data, void* buffer, unsigned int start, unsigned int length);
// kept: no caller in this program
int ZDDataIsEqual(CFTypeRef data, CFTypeRef other);

// Changing a mutable data.
// kept: no caller in this program
int ZDDataSetLength(CFTypeRef data, unsigned int length);
// kept: no caller in this program
int ZDDataIncreaseLength(CFTypeRef data, unsigned int count);
// kept: no caller in this program
int ZDDataAppendBytes(CFTypeRef data, const void* bytes, unsigned int length);
// kept: no caller in this program
int ZDDataAppendData(CFTypeRef data, CFTypeRef other);
int ZDDataReplaceBytes(CFTypeRef data, unsigned int start, unsigned int length, const void* bytes);
int ZDDataReplaceBytesWithLength(CFTypeRef data, unsigned int start, unsigned int length, const void* bytes,
                                 unsigned int newLength);
// kept: no caller in this program
int ZDDataResetBytes(CFTypeRef data, unsigned int start, unsigned int length);
// kept: no caller in this program
int ZDDataSetData(CFTypeRef data, CFTypeRef other);

// kept: no caller in this program
CFStringRef ZDDataCopyDescription(CFTypeRef data);

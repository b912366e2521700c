// Type-testing functions over CF arrays. A null or non-array argument gives
// 0, nullptr or ZD_NOT_FOUND; creators give a new object as documented per function.
// Indexes, locations and lengths are unsigned element counts.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include "core/ZDCoreTypes.h"

// kept: no caller in this program
CFTypeID ZDArrayGetTypeID();

// Creating and copying: every result is owned by the caller.
CFMutableArrayRef ZDArrayCreateMutable();
// kept: no caller in this program
CFMutableArrayRef ZDArrayCreate();
CFMutableArrayRef ZDArrayCreateMutableCopy(CFTypeRef array);
// kept: no caller in this program
CFMutableArrayRef ZDArrayCreateCopy(CFTypeRef array);
CFArrayRef ZDArrayCreateWithObject(CFTypeRef object);
// The list ends with nullptr; at least one object is given.
// kept: no caller in this program
CFArrayRef ZDArrayCreateWithObjects(CFTypeRef object, ...);
// kept: no caller in this program
CFArrayRef ZDArrayCreateByAddingObject(CFTypeRef array, CFTypeRef object);
// kept: no caller in this program
CFArrayRef ZDArrayCreateByAddingArray(CFTypeRef array, CFTypeRef other);
// kept: no caller in this program
CFArrayRef ZDArrayCreateSubarray(CFTypeRef array, unsigned int location, unsigned int length);
CFMutableArrayRef ZDArrayCreateSortedCopy(CFTypeRef array, CFComparatorFunction comparator, void* context);

// Reading.
unsigned int ZDArrayGetCount(CFTypeRef array);
CFTypeRef ZDArrayGetObjectAtIndex(CFTypeRef array, unsigned int index);
CFTypeRef ZDArrayGetFirstObject(CFTypeRef array);
CFTypeRef ZDArrayGetLastObject(CFTypeRef array);
// kept: no caller in this program
int ZDArrayGetObjects(CFTypeRef array, CFTypeRef* buffer);
// kept: no caller in this program
int ZDArrayGetObjectsInRange(CFTypeRef array, CFTypeRef* buffer, unsigned int location, unsigned int length);
int ZDArrayContainsObject(CFTypeRef array, CFTypeRef object);
// kept: no caller in this program
int ZDArrayIsEqual(CFTypeRef array, CFTypeRef other);
// kept: no caller in this program
unsigned int ZDArrayIndexOfObject(CFTypeRef array, CFTypeRef object);
// kept: no caller in this program
unsigned int ZDArrayIndexOfObjectInRange(CFTypeRef array, CFTypeRef object, unsigned int location, unsigned int length);
// kept: no caller in this program
unsigned int ZDArrayIndexOfObjectIdenticalTo(CFTypeRef array, CFTypeRef object);
// kept: no caller in this program
unsigned int ZDArrayIndexOfObjectIdenticalToInRange(CFTypeRef array, CFTypeRef object, unsigned int location,
                                                    unsigned int length);

// Changing a mutable array: 1 on success, 0 for a null or non-array argument.
// 0 also when the array is immutable and kept its elements.
int ZDArrayAppendObject(CFTypeRef array, CFTypeRef object);
int ZDArrayInsertObjectAtIndex(CFTypeRef array, CFTypeRef object, unsigned int index);
// kept: no caller in this program
int ZDArrayReplaceObjectAtIndex(CFTypeRef array, unsigned int index, CFTypeRef object);
// kept: no caller in this program
int ZDArrayExchangeObjects(CFTypeRef array, unsigned int index1, unsigned int index2);
// kept: no caller in this program
int ZDArrayRemoveFirstObject(CFTypeRef array);
// kept: no caller in this program
int ZDArrayRemoveLastObject(CFTypeRef array);
int ZDArrayRemoveObjectAtIndex(CFTypeRef array, unsigned int index);
int ZDArrayRemoveAll(CFTypeRef array);
int ZDArrayRemoveObject(CFTypeRef array, CFTypeRef object);
// kept: no caller in this program
int ZDArrayRemoveObjectInRange(CFTypeRef array, CFTypeRef object, unsigned int location, unsigned int length);
// kept: no caller in this program
int ZDArrayRemoveObjectIdenticalToInRange(CFTypeRef array, CFTypeRef object, unsigned int location,
                                          unsigned int length);
// kept: no caller in this program
int ZDArrayRemoveObjectsInArray(CFTypeRef array, CFTypeRef other);
// kept: no caller in this program
int ZDArrayRemoveObjectsInRange(CFTypeRef array, unsigned int location, unsigned int length);
int ZDArrayAppendArray(CFTypeRef array, CFTypeRef other);
// kept: no caller in this program
int ZDArrayReplaceObjectsInRange(CFTypeRef array, unsigned int location, unsigned int length, CFTypeRef other);
int ZDArrayReplaceObjectsInRangeFromRange(CFTypeRef array, unsigned int location, unsigned int length, CFTypeRef other,
                                          unsigned int otherLocation, unsigned int otherLength);
// kept: no caller in this program
int ZDArraySort(CFTypeRef array, CFComparatorFunction comparator, void* context);
int ZDArraySetArray(CFTypeRef array, CFTypeRef other);

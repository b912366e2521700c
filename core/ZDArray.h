// Type-testing functions over CF arrays. A NULL or non-array argument gives
// 0, NULL or ZD_NOT_FOUND; creators give a new object as documented per function.
// Indexes, locations and lengths are unsigned element counts.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include "core/ZDCoreTypes.h"

CFTypeID ZDArrayGetTypeID();

// Creating and copying: every result is owned by the caller.
CFMutableArrayRef ZDArrayCreateMutable();
CFMutableArrayRef ZDArrayCreate();
CFMutableArrayRef ZDArrayCreateMutableCopy(CFTypeRef array);
CFMutableArrayRef ZDArrayCreateCopy(CFTypeRef array);
CFArrayRef ZDArrayCreateWithObject(CFTypeRef object);
// The list ends with NULL; at least one object is given.
CFArrayRef ZDArrayCreateWithObjects(CFTypeRef object, ...);
CFArrayRef ZDArrayCreateByAddingObject(CFTypeRef array, CFTypeRef object);
CFArrayRef ZDArrayCreateByAddingArray(CFTypeRef array, CFTypeRef other);
CFArrayRef ZDArrayCreateSubarray(CFTypeRef array, unsigned int location, unsigned int length);
CFMutableArrayRef ZDArrayCreateSortedCopy(CFTypeRef array, CFComparatorFunction comparator, void* context);

// Reading.
unsigned int ZDArrayGetCount(CFTypeRef array);
CFTypeRef ZDArrayGetObjectAtIndex(CFTypeRef array, unsigned int index);
CFTypeRef ZDArrayGetFirstObject(CFTypeRef array);
CFTypeRef ZDArrayGetLastObject(CFTypeRef array);
int ZDArrayGetObjects(CFTypeRef array, CFTypeRef* buffer);
int ZDArrayGetObjectsInRange(CFTypeRef array, CFTypeRef* buffer, unsigned int location, unsigned int length);
int ZDArrayContainsObject(CFTypeRef array, CFTypeRef object);
int ZDArrayIsEqual(CFTypeRef array, CFTypeRef other);
unsigned int ZDArrayIndexOfObject(CFTypeRef array, CFTypeRef object);
unsigned int ZDArrayIndexOfObjectInRange(CFTypeRef array, CFTypeRef object, unsigned int location, unsigned int length);
unsigned int ZDArrayIndexOfObjectIdenticalTo(CFTypeRef array, CFTypeRef object);
unsigned int ZDArrayIndexOfObjectIdenticalToInRange(CFTypeRef array, CFTypeRef object, unsigned int location,
                                                    unsigned int length);

// Changing a mutable array: 1 on success, 0 for a NULL or non-array argument.
// 0 also when the array is immutable and kept its elements.
int ZDArrayAppendObject(CFTypeRef array, CFTypeRef object);
int ZDArrayInsertObjectAtIndex(CFTypeRef array, CFTypeRef object, unsigned int index);
int ZDArrayReplaceObjectAtIndex(CFTypeRef array, unsigned int index, CFTypeRef object);
int ZDArrayExchangeObjects(CFTypeRef array, unsigned int index1, unsigned int index2);
int ZDArrayRemoveFirstObject(CFTypeRef array);
int ZDArrayRemoveLastObject(CFTypeRef array);
int ZDArrayRemoveObjectAtIndex(CFTypeRef array, unsigned int index);
int ZDArrayRemoveAll(CFTypeRef array);
int ZDArrayRemoveObject(CFTypeRef array, CFTypeRef object);
int ZDArrayRemoveObjectInRange(CFTypeRef array, CFTypeRef object, unsigned int location, unsigned int length);
int ZDArrayRemoveObjectIdenticalToInRange(CFTypeRef array, CFTypeRef object, unsigned int location,
                                          unsigned int length);
int ZDArrayRemoveObjectsInArray(CFTypeRef array, CFTypeRef other);
int ZDArrayRemoveObjectsInRange(CFTypeRef array, unsigned int location, unsigned int length);
int ZDArrayAppendArray(CFTypeRef array, CFTypeRef other);
int ZDArrayReplaceObjectsInRange(CFTypeRef array, unsigned int location, unsigned int length, CFTypeRef other);
int ZDArrayReplaceObjectsInRangeFromRange(CFTypeRef array, unsigned int location, unsigned int length, CFTypeRef other,
                                          unsigned int otherLocation, unsigned int otherLength);
int ZDArraySort(CFTypeRef array, CFComparatorFunction comparator, void* context);
int ZDArraySetArray(CFTypeRef array, CFTypeRef other);

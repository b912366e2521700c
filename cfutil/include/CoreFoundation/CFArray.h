// Ordered collections of pointer-sized values.
#ifndef QZCF_CFARRAY_H
#define QZCF_CFARRAY_H

#include <CoreFoundation/CFBase.h>

#ifdef __cplusplus
extern "C" {
#endif

// Called when a value enters the array; the value it returns is the one stored.
typedef const void *(*CFArrayRetainCallBack)(CFAllocatorRef allocator, const void *value);
// Called when a value leaves the array, including when the array itself is freed.
typedef void (*CFArrayReleaseCallBack)(CFAllocatorRef allocator, const void *value);
// Makes a string describing one value.
typedef CFStringRef (*CFArrayCopyDescriptionCallBack)(const void *value);
// Decides equality for the counting and searching calls; a NULL equal compares pointers.
typedef Boolean (*CFArrayEqualCallBack)(const void *value1, const void *value2);

// version is 0; any callback may be NULL, which skips that step.
typedef struct {
    CFIndex version;
    CFArrayRetainCallBack retain;
    CFArrayReleaseCallBack release;
    CFArrayCopyDescriptionCallBack copyDescription;
    CFArrayEqualCallBack equal;
} CFArrayCallBacks;

// CF objects: retained while held, compared with CFEqual.
CF_EXPORT extern const CFArrayCallBacks kCFTypeArrayCallBacks;

// Called once per value in the range, in index order, with the caller's context.
typedef void (*CFArrayApplierFunction)(const void *value, void *context);

// Both names refer to the same structure, so a mutable array can be passed wherever a CFArrayRef
// is taken.
typedef const struct __CFArray *CFArrayRef;
typedef struct __CFArray *CFMutableArrayRef;

CF_EXPORT CFTypeID CFArrayGetTypeID(void);

// callBacks NULL: values are held as plain pointers and compared by identity.
CF_EXPORT CFArrayRef CFArrayCreate(CFAllocatorRef allocator, const void **values, CFIndex numValues,
                                   const CFArrayCallBacks *callBacks);
CF_EXPORT CFArrayRef CFArrayCreateCopy(CFAllocatorRef allocator, CFArrayRef theArray);
// capacity 0 means no limit.
CF_EXPORT CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
                                                 const CFArrayCallBacks *callBacks);
CF_EXPORT CFMutableArrayRef CFArrayCreateMutableCopy(CFAllocatorRef allocator, CFIndex capacity, CFArrayRef theArray);

CF_EXPORT CFIndex CFArrayGetCount(CFArrayRef theArray);
// A CFRange gives a start index and a length, and must lie within 0 to the count.
CF_EXPORT CFIndex CFArrayGetCountOfValue(CFArrayRef theArray, CFRange range, const void *value);
CF_EXPORT Boolean CFArrayContainsValue(CFArrayRef theArray, CFRange range, const void *value);
// The call does not retain the value it returns; it stays valid while the array holds it.
CF_EXPORT const void *CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx);
// values needs room for range.length pointers.
CF_EXPORT void CFArrayGetValues(CFArrayRef theArray, CFRange range, const void **values);
CF_EXPORT void CFArrayApplyFunction(CFArrayRef theArray, CFRange range, CFArrayApplierFunction applier, void *context);
// -1 (kCFNotFound) when absent.
CF_EXPORT CFIndex CFArrayGetFirstIndexOfValue(CFArrayRef theArray, CFRange range, const void *value);
CF_EXPORT CFIndex CFArrayGetLastIndexOfValue(CFArrayRef theArray, CFRange range, const void *value);

// Changing a mutable array (calls on an immutable array or with bad indexes change nothing).
CF_EXPORT void CFArrayAppendValue(CFMutableArrayRef theArray, const void *value);
CF_EXPORT void CFArrayInsertValueAtIndex(CFMutableArrayRef theArray, CFIndex idx, const void *value);
CF_EXPORT void CFArraySetValueAtIndex(CFMutableArrayRef theArray, CFIndex idx, const void *value);
CF_EXPORT void CFArrayRemoveValueAtIndex(CFMutableArrayRef theArray, CFIndex idx);
CF_EXPORT void CFArrayRemoveAllValues(CFMutableArrayRef theArray);
// Replaces the range with newCount values: a zero-length range inserts at its start, and newCount
// 0 deletes the range.
CF_EXPORT void CFArrayReplaceValues(CFMutableArrayRef theArray, CFRange range, const void **newValues,
                                    CFIndex newCount);
CF_EXPORT void CFArrayExchangeValuesAtIndices(CFMutableArrayRef theArray, CFIndex idx1, CFIndex idx2);
// Stable sort of the range.
CF_EXPORT void CFArraySortValues(CFMutableArrayRef theArray, CFRange range, CFComparatorFunction comparator,
                                 void *context);
// Appends the values of otherRange from otherArray, in order.
CF_EXPORT void CFArrayAppendArray(CFMutableArrayRef theArray, CFArrayRef otherArray, CFRange otherRange);

#ifdef __cplusplus
}
#endif

#endif

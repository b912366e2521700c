/*
 * Wraps CoreFoundation arrays behind functions that take untyped references, check each one with
 * ZDIsArray and report results as element references, unsigned indices with ZD_NOT_FOUND, or 1 and
 * 0 flags. Indices and ranges arrive as unsigned 32-bit values and are checked against the current
 * count before any CFArray call sees them. Operations that copy elements from one array into
 * another, or into the same one, first gather them into a retained ValueBlock so the source can
 * change underneath. The create functions use kCFTypeArrayCallBacks, so the new array retains its
 * elements, and several fall back to an empty mutable array. Mutators cast the reference to
 * CFMutableArrayRef and pass it straight to the CFArray calls.
 */
#include "core/ZDArray.h"

#include <stdarg.h>

#include "core/NullEndedArguments.h"
#include "core/ZDTypeTest.h"
#include "core/ZDZone.h"

namespace {

CFArrayRef AsArray(CFTypeRef object) { return (CFArrayRef)object; }

CFMutableArrayRef AsMutable(CFTypeRef object) { return (CFMutableArrayRef)object; }

CFIndex Count(CFTypeRef array) { return CFArrayGetCount(AsArray(array)); }

CFRange WholeArray(CFTypeRef array) { return CFRangeMake(0, Count(array)); }

// A range is valid when it starts inside the array and ends at or before its end;
// an empty array has no valid range.
bool IsValidRange(CFIndex count, unsigned int location, unsigned int length) {
    // The sum is taken in 64 bits so a large length cannot wrap round. With count 5, location 3
    // and length 2 the end is 5, which is valid. Location 5 with length 0 is not valid, because
    // location must be below count.
    unsigned long long end = (unsigned long long)location + length;
    return location < (unsigned long long)count && end <= (unsigned long long)count;
}

// Temporary block holding the elements of a range, each retained while the block lives,
// so that changing the array the elements came from cannot free them under us.
class ValueBlock {
public:
    // count starts as the range length and drops to 0 when the allocation fails, so the destructor
    // only releases what was actually retained.
    ValueBlock(CFTypeRef array, CFRange range) : values(nullptr), count(range.length) {
        if (count <= 0)
            return;
        // The zone allocator is used with a null zone, and ZDZoneFree in the destructor pairs with
        // it.
        values = (const void**)ZDZoneCalloc(nullptr, (size_t)count, sizeof(void*));
        if (!values) {
            count = 0;
            return;
        }
        // CFArrayGetValues does not retain, so each value is retained here and released in the
        // destructor.
        CFArrayGetValues(AsArray(array), range, values);
        for (CFIndex i = 0; i < count; i++)
            CFRetain(values[i]);
    }
    ~ValueBlock() {
        for (CFIndex i = 0; i < count; i++)
            CFRelease(values[i]);
        ZDZoneFree(nullptr, values);
    }
    ValueBlock(const ValueBlock&) = delete;
    ValueBlock& operator=(const ValueBlock&) = delete;

    // An empty range needs no storage, so a null values pointer means failure only when elements
    // were asked for.
    bool Ok(CFIndex wanted) const { return wanted == 0 || values; }
    const void** values;
    CFIndex count;
};

// Shared state for IdentityApplier. counter holds the absolute index of the element being visited,
// and result holds the first match or ZD_NOT_FOUND.
struct IdentitySearch {
    unsigned int result;
    unsigned int counter;
    CFTypeRef object;
};

// Compares pointers only, never CFEqual. Once result is set, the first branch can no longer match,
// so later elements only move counter on.
void IdentityApplier(const void* value, void* context) {
    IdentitySearch* search = (IdentitySearch*)context;
    if (value == search->object && search->result == ZD_NOT_FOUND)
        search->result = search->counter;
    else
        search->counter++;
}

unsigned int FindIdentical(CFTypeRef array, CFTypeRef object, CFRange range) {
    // counter starts at the range location, so the result is an index into the whole array. For
    // example, a match at the third element of a range starting at 4 gives 6.
    IdentitySearch search = {ZD_NOT_FOUND, (unsigned int)range.location, object};
    CFArrayApplyFunction(AsArray(array), range, IdentityApplier, &search);
    return search.result;
}

unsigned int FindEqual(CFTypeRef array, CFTypeRef object, CFRange range) {
    // CFArrayGetFirstIndexOfValue compares with CFEqual and gives -1 when nothing matches; that is
    // mapped to ZD_NOT_FOUND.
    CFIndex index = CFArrayGetFirstIndexOfValue(AsArray(array), range, object);
    return index < 0 ? ZD_NOT_FOUND : (unsigned int)index;
}

CFRange MakeRange(unsigned int location, unsigned int length) {
    return CFRangeMake((CFIndex)location, (CFIndex)length);
}

// FindEqual or FindIdentical: the first index of the object in the range, or ZD_NOT_FOUND.
using Finder = unsigned int (*)(CFTypeRef array, CFTypeRef object, CFRange range);

// ZD_NOT_FOUND for no object, no array or an empty one.
unsigned int IndexInWhole(CFTypeRef array, CFTypeRef object, Finder find) {
    if (!object || !ZDIsArray(array) || Count(array) == 0)
        return ZD_NOT_FOUND;
    return find(array, object, WholeArray(array));
}

// ZD_NOT_FOUND for no object, no array or a range that is not valid.
unsigned int IndexInRange(CFTypeRef array, CFTypeRef object, unsigned int location, unsigned int length, Finder find) {
    if (!object || !ZDIsArray(array) || !IsValidRange(Count(array), location, length))
        return ZD_NOT_FOUND;
    return find(array, object, MakeRange(location, length));
}

// Removes the first element of the range that find finds. 1 also when none is
// found and for an empty array; 0 for no object, no array or a range that is
// not valid.
int RemoveFoundInRange(CFTypeRef array, CFTypeRef object, unsigned int location, unsigned int length, Finder find) {
    if (!object || !ZDIsArray(array))
        return 0;
    if (Count(array) == 0)
        return 1;
    if (!IsValidRange(Count(array), location, length))
        return 0;
    unsigned int index = find(array, object, MakeRange(location, length));
    if (index != ZD_NOT_FOUND)
        CFArrayRemoveValueAtIndex(AsMutable(array), (CFIndex)index);
    return 1;
}

}  // namespace

CFTypeID ZDArrayGetTypeID() { return CFArrayGetTypeID(); }

CFMutableArrayRef ZDArrayCreateMutable() {
    return CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
}

CFMutableArrayRef ZDArrayCreate() { return ZDArrayCreateMutable(); }

// A reference that is not an array gives a new empty mutable array rather than null.
CFMutableArrayRef ZDArrayCreateMutableCopy(CFTypeRef array) {
    if (!ZDIsArray(array))
        return ZDArrayCreateMutable();
    return CFArrayCreateMutableCopy(kCFAllocatorDefault, 0, AsArray(array));
}

CFMutableArrayRef ZDArrayCreateCopy(CFTypeRef array) { return ZDArrayCreateMutableCopy(array); }

// A null object gives an empty mutable array. Otherwise the one-element result is immutable.
CFArrayRef ZDArrayCreateWithObject(CFTypeRef object) {
    if (!object)
        return ZDArrayCreateMutable();
    return CFArrayCreate(kCFAllocatorDefault, &object, 1, &kCFTypeArrayCallBacks);
}

// Takes a null-terminated list of objects. A null first object gives an empty mutable array, and
// only a failed scratch allocation returns null.
CFArrayRef ZDArrayCreateWithObjects(CFTypeRef object, ...) {
    if (!object)
        return ZDArrayCreateMutable();
    va_list args;
    va_start(args, object);
    // The first object is counted separately because it is the named parameter and not part of
    // args.
    CFIndex count = 1 + CountUntilNull(args);
    const void** values = (const void**)ZDZoneCalloc(nullptr, (size_t)count, sizeof(void*));
    if (!values) {
        va_end(args);
        return nullptr;
    }
    values[0] = object;
    for (CFIndex i = 1; i < count; i++)
        values[i] = va_arg(args, CFTypeRef);
    va_end(args);
    CFArrayRef result = CFArrayCreate(kCFAllocatorDefault, values, count, &kCFTypeArrayCallBacks);
    ZDZoneFree(nullptr, values);
    return result;
}

// A null object degrades to a mutable copy, which is an empty array when array is not one. A real
// object with a non-array gives null.
CFArrayRef ZDArrayCreateByAddingObject(CFTypeRef array, CFTypeRef object) {
    if (!object)
        return ZDArrayCreateMutableCopy(array);
    if (!ZDIsArray(array))
        return nullptr;
    CFIndex count = Count(array);
    if (count == 0)
        return ZDArrayCreateWithObject(object);
    // The existing elements are only borrowed in this scratch block; CFArrayCreate retains them,
    // together with the added object, through kCFTypeArrayCallBacks.
    const void** values = (const void**)ZDZoneCalloc(nullptr, (size_t)count + 1, sizeof(void*));
    if (!values)
        return nullptr;
    CFArrayGetValues(AsArray(array), WholeArray(array), values);
    values[count] = object;
    CFArrayRef result = CFArrayCreate(kCFAllocatorDefault, values, count + 1, &kCFTypeArrayCallBacks);
    ZDZoneFree(nullptr, values);
    return result;
}

// An argument that is not an array counts the same as an empty one.
CFArrayRef ZDArrayCreateByAddingArray(CFTypeRef array, CFTypeRef other) {
    bool first = ZDIsArray(array) && Count(array) > 0;
    bool second = ZDIsArray(other) && Count(other) > 0;
    if (first && second) {
        CFIndex n1 = Count(array);
        CFIndex n2 = Count(other);
        const void** values = (const void**)ZDZoneCalloc(nullptr, (size_t)n1 + (size_t)n2, sizeof(void*));
        if (!values)
            return nullptr;
        CFArrayGetValues(AsArray(array), WholeArray(array), values);
        CFArrayGetValues(AsArray(other), WholeArray(other), values + n1);
        CFArrayRef result = CFArrayCreate(kCFAllocatorDefault, values, n1 + n2, &kCFTypeArrayCallBacks);
        ZDZoneFree(nullptr, values);
        return result;
    }
    // When at most one side has elements, the result is a mutable copy of that side. When both are
    // empty, it is a copy of other, which ZDArrayCreateMutableCopy turns into an empty array if
    // other is not an array.
    if (first)
        return ZDArrayCreateMutableCopy(array);
    return ZDArrayCreateMutableCopy(other);
}

// A zero length, a non-array or a range that does not fit gives an empty mutable array instead of
// null.
CFArrayRef ZDArrayCreateSubarray(CFTypeRef array, unsigned int location, unsigned int length) {
    if (length == 0 || !ZDIsArray(array) || !IsValidRange(Count(array), location, length))
        return ZDArrayCreateMutable();
    const void** values = (const void**)ZDZoneCalloc(nullptr, length, sizeof(void*));
    if (!values)
        return nullptr;
    CFArrayGetValues(AsArray(array), MakeRange(location, length), values);
    CFArrayRef result = CFArrayCreate(kCFAllocatorDefault, values, (CFIndex)length, &kCFTypeArrayCallBacks);
    ZDZoneFree(nullptr, values);
    return result;
}

CFMutableArrayRef ZDArrayCreateSortedCopy(CFTypeRef array, CFComparatorFunction comparator, void* context) {
    if (!ZDIsArray(array) || Count(array) == 0)
        return ZDArrayCreateMutable();
    CFMutableArrayRef copy = ZDArrayCreateMutableCopy(array);
    // Arrays with fewer than two elements, or no comparator, come back as an unsorted copy.
    if (copy && comparator && CFArrayGetCount(copy) > 1)
        CFArraySortValues(copy, WholeArray(copy), comparator, context);
    return copy;
}

unsigned int ZDArrayGetCount(CFTypeRef array) {
    if (!ZDIsArray(array))
        return 0;
    return (unsigned int)Count(array);
}

// Out-of-range indices give null rather than reaching CFArrayGetValueAtIndex.
CFTypeRef ZDArrayGetObjectAtIndex(CFTypeRef array, unsigned int index) {
    if (!ZDIsArray(array) || index >= (unsigned int)Count(array))
        return nullptr;
    return CFArrayGetValueAtIndex(AsArray(array), (CFIndex)index);
}

CFTypeRef ZDArrayGetFirstObject(CFTypeRef array) { return ZDArrayGetObjectAtIndex(array, 0); }

// The count check comes first because count - 1 would wrap round on an empty array.
CFTypeRef ZDArrayGetLastObject(CFTypeRef array) {
    unsigned int count = ZDArrayGetCount(array);
    if (count == 0)
        return nullptr;
    return ZDArrayGetObjectAtIndex(array, count - 1);
}

// buffer must have room for every element. An empty array succeeds without touching it, even when
// it is null.
int ZDArrayGetObjects(CFTypeRef array, CFTypeRef* buffer) {
    if (!ZDIsArray(array))
        return 0;
    if (Count(array) == 0)
        return 1;
    if (!buffer)
        return 0;
    CFArrayGetValues(AsArray(array), WholeArray(array), buffer);
    return 1;
}

// An empty array succeeds before the range is checked, so any location and length pass there.
int ZDArrayGetObjectsInRange(CFTypeRef array, CFTypeRef* buffer, unsigned int location, unsigned int length) {
    if (!ZDIsArray(array))
        return 0;
    if (Count(array) == 0)
        return 1;
    if (!buffer || !IsValidRange(Count(array), location, length))
        return 0;
    CFArrayGetValues(AsArray(array), MakeRange(location, length), buffer);
    return 1;
}

int ZDArrayContainsObject(CFTypeRef array, CFTypeRef object) {
    if (!object || !ZDIsArray(array) || Count(array) == 0)
        return 0;
    return CFArrayContainsValue(AsArray(array), WholeArray(array), object) ? 1 : 0;
}

// The same reference, including two nulls, is equal. Otherwise both must be arrays and CFEqual
// compares them element by element.
int ZDArrayIsEqual(CFTypeRef array, CFTypeRef other) {
    if (array == other)
        return 1;
    if (ZDIsArray(array) && ZDIsArray(other))
        return CFEqual(array, other) ? 1 : 0;
    return 0;
}

unsigned int ZDArrayIndexOfObject(CFTypeRef array, CFTypeRef object) { return IndexInWhole(array, object, FindEqual); }

unsigned int ZDArrayIndexOfObjectInRange(CFTypeRef array, CFTypeRef object, unsigned int location,
                                         unsigned int length) {
    return IndexInRange(array, object, location, length, FindEqual);
}

unsigned int ZDArrayIndexOfObjectIdenticalTo(CFTypeRef array, CFTypeRef object) {
    return IndexInWhole(array, object, FindIdentical);
}

unsigned int ZDArrayIndexOfObjectIdenticalToInRange(CFTypeRef array, CFTypeRef object, unsigned int location,
                                                    unsigned int length) {
    return IndexInRange(array, object, location, length, FindIdentical);
}

int ZDArrayAppendObject(CFTypeRef array, CFTypeRef object) {
    if (!object || !ZDIsArray(array))
        return 0;
    // An immutable array takes nothing: only a grown array is a success.
    CFIndex before = Count(array);
    CFArrayAppendValue(AsMutable(array), object);
    return Count(array) > before ? 1 : 0;
}

// An index equal to the count appends. The count comparison afterwards reports whether the array
// actually grew.
int ZDArrayInsertObjectAtIndex(CFTypeRef array, CFTypeRef object, unsigned int index) {
    if (!object || !ZDIsArray(array))
        return 0;
    unsigned int count = (unsigned int)Count(array);
    if (index > count)
        return 0;
    if (index == count)
        CFArrayAppendValue(AsMutable(array), object);
    else
        CFArrayInsertValueAtIndex(AsMutable(array), (CFIndex)index, object);
    return (unsigned int)Count(array) > count ? 1 : 0;
}

// Replaces in place. Only existing indices are accepted, so this never appends.
int ZDArrayReplaceObjectAtIndex(CFTypeRef array, unsigned int index, CFTypeRef object) {
    if (!object || !ZDIsArray(array) || index >= (unsigned int)Count(array))
        return 0;
    CFArraySetValueAtIndex(AsMutable(array), (CFIndex)index, object);
    return 1;
}

// Equal indices are accepted and leave the array unchanged.
int ZDArrayExchangeObjects(CFTypeRef array, unsigned int index1, unsigned int index2) {
    if (!ZDIsArray(array))
        return 0;
    unsigned int count = (unsigned int)Count(array);
    if (index1 >= count || index2 >= count)
        return 0;
    CFArrayExchangeValuesAtIndices(AsMutable(array), (CFIndex)index1, (CFIndex)index2);
    return 1;
}

int ZDArrayRemoveFirstObject(CFTypeRef array) { return ZDArrayRemoveObjectAtIndex(array, 0); }

int ZDArrayRemoveLastObject(CFTypeRef array) {
    unsigned int count = ZDArrayGetCount(array);
    if (count == 0)
        return 0;
    return ZDArrayRemoveObjectAtIndex(array, count - 1);
}

int ZDArrayRemoveObjectAtIndex(CFTypeRef array, unsigned int index) {
    if (!ZDIsArray(array) || index >= (unsigned int)Count(array))
        return 0;
    CFArrayRemoveValueAtIndex(AsMutable(array), (CFIndex)index);
    return 1;
}

int ZDArrayRemoveAll(CFTypeRef array) {
    if (!ZDIsArray(array))
        return 0;
    CFArrayRemoveAllValues(AsMutable(array));
    return 1;
}

// Removes only the first element equal to object, so [a, a] becomes [a]. Finding nothing still
// returns 1.
int ZDArrayRemoveObject(CFTypeRef array, CFTypeRef object) {
    if (!object || !ZDIsArray(array))
        return 0;
    if (Count(array) == 0)
        return 1;
    unsigned int index = FindEqual(array, object, WholeArray(array));
    if (index != ZD_NOT_FOUND)
        CFArrayRemoveValueAtIndex(AsMutable(array), (CFIndex)index);
    return 1;
}

int ZDArrayRemoveObjectInRange(CFTypeRef array, CFTypeRef object, unsigned int location, unsigned int length) {
    return RemoveFoundInRange(array, object, location, length, FindEqual);
}

int ZDArrayRemoveObjectIdenticalToInRange(CFTypeRef array, CFTypeRef object, unsigned int location,
                                          unsigned int length) {
    return RemoveFoundInRange(array, object, location, length, FindIdentical);
}

// Each element of other removes at most one equal element from array. Removing [a] from [a, a, b]
// leaves [a, b].
int ZDArrayRemoveObjectsInArray(CFTypeRef array, CFTypeRef other) {
    if (!ZDIsArray(array))
        return 0;
    if (!ZDIsArray(other) || Count(other) == 0 || Count(array) == 0)
        return 1;
    // The other array may be the array itself: walk a retained copy of its elements.
    ValueBlock block(other, WholeArray(other));
    // If the block could not be allocated, its count is 0, so nothing is removed and the function
    // still returns 1.
    for (CFIndex i = 0; i < block.count; i++)
        ZDArrayRemoveObject(array, block.values[i]);
    return 1;
}

// An empty array succeeds whatever the range; otherwise the range must fit, and a zero length is
// allowed there.
int ZDArrayRemoveObjectsInRange(CFTypeRef array, unsigned int location, unsigned int length) {
    if (!ZDIsArray(array))
        return 0;
    if (Count(array) == 0)
        return 1;
    if (!IsValidRange(Count(array), location, length))
        return 0;
    // Replacing the range with no values deletes it in one call.
    CFArrayReplaceValues(AsMutable(array), MakeRange(location, length), nullptr, 0);
    return 1;
}

// Copying through a retained block lets other be the array itself; appending an array to itself
// doubles it.
int ZDArrayAppendArray(CFTypeRef array, CFTypeRef other) {
    if (!ZDIsArray(array) || !ZDIsArray(other))
        return 0;
    CFIndex count = Count(other);
    if (count == 0)
        return 1;
    ValueBlock block(other, WholeArray(other));
    if (!block.Ok(count))
        return 0;
    // A zero-length range at the current end inserts after the last element.
    CFArrayReplaceValues(AsMutable(array), CFRangeMake(Count(array), 0), block.values, block.count);
    return 1;
}

// An empty other returns 1 without removing the target range.
int ZDArrayReplaceObjectsInRange(CFTypeRef array, unsigned int location, unsigned int length, CFTypeRef other) {
    if (!ZDIsArray(array) || !ZDIsArray(other))
        return 0;
    unsigned int count = (unsigned int)Count(other);
    if (count == 0)
        return 1;
    return ZDArrayReplaceObjectsInRangeFromRange(array, location, length, other, 0, count);
}

// Replaces the target range with the given slice of other. Target and slice lengths may differ, so
// the array can grow or shrink.
int ZDArrayReplaceObjectsInRangeFromRange(CFTypeRef array, unsigned int location, unsigned int length, CFTypeRef other,
                                          unsigned int otherLocation, unsigned int otherLength) {
    if (!ZDIsArray(array) || !ZDIsArray(other))
        return 0;
    // A target range that does not fit returns 1 with no change, unlike the 0 that a non-array
    // gives.
    if (!IsValidRange(Count(array), location, length))
        return 1;
    unsigned long long otherCount = (unsigned long long)Count(other);
    // The slice may start at the end of other when its length is 0, so the target range is simply
    // deleted.
    if (otherLocation > otherCount || (unsigned long long)otherLocation + otherLength > otherCount)
        return 1;
    // The retained copy keeps the slice alive while the same array is being rewritten.
    ValueBlock block(other, MakeRange(otherLocation, otherLength));
    if (!block.Ok((CFIndex)otherLength))
        return 0;
    CFArrayReplaceValues(AsMutable(array), MakeRange(location, length), block.values, block.count);
    return 1;
}

// Returns 1 whether or not sorting happened, including for a non-array or a null comparator.
int ZDArraySort(CFTypeRef array, CFComparatorFunction comparator, void* context) {
    if (comparator && ZDIsArray(array) && Count(array) >= 2)
        CFArraySortValues(AsMutable(array), WholeArray(array), comparator, context);
    return 1;
}

// Makes array hold exactly the elements of other, in order. Passing the same array is a no-op that
// succeeds.
int ZDArraySetArray(CFTypeRef array, CFTypeRef other) {
    if (!ZDIsArray(array) || !ZDIsArray(other))
        return 0;
    if (array == other)
        return 1;
    CFIndex count = Count(other);
    if (count == 0) {
        CFArrayRemoveAllValues(AsMutable(array));
        return 1;
    }
    ValueBlock block(other, WholeArray(other));
    if (!block.Ok(count))
        return 0;
    // Replacing the whole range at once swaps the contents even when the two counts differ.
    CFArrayReplaceValues(AsMutable(array), WholeArray(array), block.values, block.count);
    return 1;
}

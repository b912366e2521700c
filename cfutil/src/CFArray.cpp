// Ordered collections with retain, release and equality callbacks.
#include "CFRuntime.h"
#include "CFStringInternal.h"

#include <algorithm>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// This bit in base.flags marks arrays made by the Mutable creators. Every changing function checks
// it through IsMutableArray and returns silently if it is clear.
enum : uint32_t { kCFArrayFlagMutable = 1 };

// values points to capacity slots, of which the first count are in use. callBacks is a private
// copy of the callbacks given at creation.
struct __CFArray {
    CFRuntimeBase base;
    const void **values;
    CFIndex count;
    CFIndex capacity;
    CFArrayCallBacks callBacks;
};

// Adapts CFRetain to the callback shape; the allocator argument is ignored.
static const void *TypeRetain(CFAllocatorRef, const void *value) { return CFRetain(value); }
static void TypeRelease(CFAllocatorRef, const void *value) { CFRelease(value); }
static Boolean TypeEqual(const void *a, const void *b) { return CFEqual(a, b); }

// The description callback is CFCopyDescription itself. CFRuntimeAppendDescription tests for this
// exact pointer to nest arrays and dictionaries.
const CFArrayCallBacks kCFTypeArrayCallBacks = {0, TypeRetain, TypeRelease, CFCopyDescription, TypeEqual};

static bool IsArray(CFTypeRef cf) { return CFRuntimeIsType(cf, kCFRuntimeIDArray); }
static bool IsMutableArray(CFTypeRef cf) {
    return IsArray(cf) && (static_cast<CFArrayRef>(cf)->base.flags & kCFArrayFlagMutable);
}

// Identical pointers always match, even with no equal callback. Without a callback, only identity
// counts.
static bool Equal(CFArrayRef a, const void *x, const void *y) {
    return x == y || (a->callBacks.equal && a->callBacks.equal(x, y));
}
// The retain callback's result is what gets stored, and it may differ from value. With no callback
// the pointer itself is stored. The allocator argument is always nullptr.
static const void *Retained(CFArrayRef a, const void *value) {
    return a->callBacks.retain ? a->callBacks.retain(nullptr, value) : value;
}
static void ReleaseValue(CFArrayRef a, const void *value) {
    if (a->callBacks.release) a->callBacks.release(nullptr, value);
}

// Each held value is released before the slot block is freed. An array that never grew has values
// NULL, which free accepts.
static void ArrayFinalize(CFTypeRef cf) {
    auto *a = const_cast<__CFArray *>(static_cast<CFArrayRef>(cf));
    for (CFIndex i = 0; i < a->count; i++) ReleaseValue(a, a->values[i]);
    free(a->values);
}

// Both arrays are compared with a's equal callback alone, element by element in order, after a
// quick count check.
static Boolean ArrayEqual(CFTypeRef cf1, CFTypeRef cf2) {
    auto *a = static_cast<CFArrayRef>(cf1);
    auto *b = static_cast<CFArrayRef>(cf2);
    if (a->count != b->count) return false;
    for (CFIndex i = 0; i < a->count; i++) {
        if (!Equal(a, a->values[i], b->values[i])) return false;
    }
    return true;
}

// The hash is just the count, so equal arrays always hash alike. Any two arrays of the same length
// collide.
static CFHashCode ArrayHash(CFTypeRef cf) { return static_cast<CFHashCode>(static_cast<CFArrayRef>(cf)->count); }

// Four spaces per level; for example, levels 2 gives 8 spaces. Zero or negative levels, or a
// failed Reserve, append nothing.
void CFRuntimeAppendIndent(CFUnitBuffer *buf, int levels) {
    CFIndex count = static_cast<CFIndex>(levels) * 4;
    if (count <= 0 || !buf->Reserve(count)) return;
    for (CFIndex i = 0; i < count; i++) buf->units[buf->length + i] = ' ';
    buf->length += count;
}

// For two values at indent 0 this writes "(\n    a,\n    b\n)". Each element goes one level
// deeper, commas go between elements only, and the closing parenthesis sits at the caller's
// indent.
static void AppendArrayDescription(CFUnitBuffer *buf, CFArrayRef a, int indent) {
    buf->AppendAscii("(\n", 2);
    // Stops early once the buffer has failed, so nothing more is attempted after an allocation
    // failure.
    for (CFIndex i = 0; i < a->count && !buf->failed; i++) {
        CFRuntimeAppendIndent(buf, indent + 1);
        CFRuntimeAppendDescription(buf, a->callBacks.copyDescription, a->values[i], indent + 1);
        if (i + 1 < a->count) buf->Append(',');
        buf->Append('\n');
    }
    CFRuntimeAppendIndent(buf, indent);
    buf->Append(')');
}

void CFRuntimeAppendDescription(CFUnitBuffer *buf, CFStringRef (*describe)(const void *value), const void *value,
                                int indent) {
    // Arrays and dictionaries are written in place, with nesting, only when the describer is
    // CFCopyDescription. Any other callback gets its own string used as is.
    if (describe == CFCopyDescription && IsArray(value))
        return AppendArrayDescription(buf, static_cast<CFArrayRef>(value), indent);
    if (describe == CFCopyDescription && CFRuntimeIsType(value, kCFRuntimeIDDictionary))
        return CFDictionaryAppendDescription(buf, static_cast<CFDictionaryRef>(value), indent);
    CFStringRef description = describe ? describe(value) : nullptr;
    // With no callback, or a NULL description, the value's address formatted by %p is written
    // instead.
    if (!description) {
        char text[32];
        int length = snprintf(text, sizeof text, "%p", value);
        buf->AppendAscii(text, length);
        return;
    }
    const UniChar *units = CFStringUnits(description);
    CFIndex n = CFStringLen(description);
    for (CFIndex i = 0; i < n; i++) {
        buf->Append(units[i]);
        // Every line break inside a nested description is followed by the current indent, so
        // multi-line descriptions line up under their parent.
        if (units[i] == '\n') CFRuntimeAppendIndent(buf, indent);
    }
    // The description was a Copy result owned here, so it is released after its units are copied.
    CFRelease(description);
}

static CFStringRef ArrayCopyDescription(CFTypeRef cf) {
    CFUnitBuffer buf;
    AppendArrayDescription(&buf, static_cast<CFArrayRef>(cf), 0);
    // A buffer that failed at any point yields NULL, not a truncated description.
    if (buf.failed) return nullptr;
    return CFStringCreateFromUnits(buf.units, buf.length, false);
}

const CFRuntimeClass kCFArrayClass = {"CFArray", ArrayFinalize, ArrayEqual, ArrayHash, ArrayCopyDescription};

CFTypeID CFArrayGetTypeID(void) { return kCFRuntimeIDArray; }

// The callbacks are copied by value, so the caller's structure need not outlive the array.
static __CFArray *NewArray(const CFArrayCallBacks *callBacks, bool isMutable) {
    auto *a = static_cast<__CFArray *>(CFRuntimeCreateInstance(kCFRuntimeIDArray, sizeof(__CFArray)));
    if (!a) return nullptr;
    if (isMutable) a->base.flags |= kCFArrayFlagMutable;
    if (callBacks) a->callBacks = *callBacks;
    return a;
}

// Grows by doubling, to at least 8 slots and at least the needed count, capped at INT32_MAX. For
// example, capacity 8 with count 8 and extra 1 needs 9, so it grows to 16. The first check keeps
// count plus extra from overflowing.
static bool Reserve(__CFArray *a, CFIndex extra) {
    if (extra < 0 || extra > INT32_MAX - a->count) return false;
    CFIndex needed = a->count + extra;
    if (needed <= a->capacity) return true;
    // Doubling is done in 64 bits so that a capacity near INT32_MAX cannot overflow before the cap
    // is applied.
    int64_t grown = static_cast<int64_t>(a->capacity) * 2;
    if (grown < 8) grown = 8;
    if (grown < needed) grown = needed;
    if (grown > INT32_MAX) grown = INT32_MAX;
    void *block = realloc(a->values, static_cast<size_t>(grown) * sizeof(void *));
    if (!block) return false;
    a->values = static_cast<const void **>(block);
    a->capacity = static_cast<CFIndex>(grown);
    return true;
}

// Replaces a range by count values (retained); false when memory runs out.
static bool ReplaceValues(__CFArray *a, CFRange range, const void **values, CFIndex count) {
    // values may be NULL only when count is zero.
    if (!CFRangeIsWithin(range, a->count) || count < 0 || (count > 0 && !values)) return false;
    // The values as the array holds them (a retain callback may give another pointer), and the
    // replaced ones, kept until the end: either may be the other.
    size_t blockCount = static_cast<size_t>(count) + static_cast<size_t>(range.length);
    // One block holds count retained new values followed by range.length old values. Both the
    // allocation and the Reserve below happen before any retain, so a failure leaves the array and
    // the callers' values untouched.
    const void **block = nullptr;
    if (blockCount) {
        block = static_cast<const void **>(malloc(blockCount * sizeof(void *)));
        if (!block) return false;
    }
    // The array grows only by the net increase; a shrinking or same-size replacement never
    // reallocates.
    if (count > range.length && !Reserve(a, count - range.length)) {
        free(block);
        return false;
    }
    const void **fresh = block;
    const void **old = block + count;
    // New values are retained before any old one is released. A value that is both removed and
    // re-added therefore stays alive throughout.
    for (CFIndex i = 0; i < count; i++) fresh[i] = Retained(a, values[i]);
    if (range.length) memcpy(old, a->values + range.location, static_cast<size_t>(range.length) * sizeof(void *));
    // For count 5 and range (1,2) replaced by 3 values, tail is 2. The elements at 3 and 4 move to
    // 4 and 5, the fresh values fill 1 to 3, and count becomes 6.
    CFIndex tail = a->count - range.location - range.length;
    if (tail > 0 && count != range.length) {
        memmove(a->values + range.location + count, a->values + range.location + range.length,
                static_cast<size_t>(tail) * sizeof(void *));
    }
    if (count) memcpy(a->values + range.location, fresh, static_cast<size_t>(count) * sizeof(void *));
    a->count += count - range.length;
    // The old values are released only after the array is in its new state, so a release callback
    // never sees it half changed.
    for (CFIndex i = 0; i < range.length; i++) ReleaseValue(a, old[i]);
    free(block);
    return true;
}

CFArrayRef CFArrayCreate(CFAllocatorRef allocator, const void **values, CFIndex numValues,
                         const CFArrayCallBacks *callBacks) {
    // The allocator is ignored. Values are added through ReplaceValues at (0,0), so they pass
    // through the retain callback.
    if (numValues < 0 || (numValues > 0 && !values)) return nullptr;
    __CFArray *a = NewArray(callBacks, false);
    if (!a) return nullptr;
    if (!ReplaceValues(a, CFRangeMake(0, 0), values, numValues)) {
        // On failure, releasing the partly built array runs ArrayFinalize, which frees whatever it
        // holds.
        CFRelease(a);
        return nullptr;
    }
    return a;
}

CFArrayRef CFArrayCreateCopy(CFAllocatorRef allocator, CFArrayRef theArray) {
    if (!IsArray(theArray)) return nullptr;
    // The copy shares the source's callbacks. Each value is retained again through them.
    __CFArray *a = NewArray(&theArray->callBacks, false);
    if (a && !ReplaceValues(a, CFRangeMake(0, 0), theArray->values, theArray->count)) {
        CFRelease(a);
        return nullptr;
    }
    return a;
}

CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef allocator, CFIndex capacity, const CFArrayCallBacks *callBacks) {
    // capacity is not used; the array grows as needed through Reserve.
    return NewArray(callBacks, true);
}

CFMutableArrayRef CFArrayCreateMutableCopy(CFAllocatorRef allocator, CFIndex capacity, CFArrayRef theArray) {
    if (!IsArray(theArray)) return nullptr;
    __CFArray *a = NewArray(&theArray->callBacks, true);
    if (a && !ReplaceValues(a, CFRangeMake(0, 0), theArray->values, theArray->count)) {
        CFRelease(a);
        return nullptr;
    }
    return a;
}

// A NULL or non-array reference gives 0.
CFIndex CFArrayGetCount(CFArrayRef theArray) { return IsArray(theArray) ? theArray->count : 0; }

CFIndex CFArrayGetCountOfValue(CFArrayRef theArray, CFRange range, const void *value) {
    // A range outside the array gives 0, not an error.
    if (!IsArray(theArray) || !CFRangeIsWithin(range, theArray->count)) return 0;
    CFIndex found = 0;
    for (CFIndex i = range.location; i < range.location + range.length; i++) {
        if (Equal(theArray, theArray->values[i], value)) found++;
    }
    return found;
}

CFIndex CFArrayGetFirstIndexOfValue(CFArrayRef theArray, CFRange range, const void *value) {
    if (!IsArray(theArray) || !CFRangeIsWithin(range, theArray->count)) return kCFNotFound;
    for (CFIndex i = range.location; i < range.location + range.length; i++) {
        if (Equal(theArray, theArray->values[i], value)) return i;
    }
    return kCFNotFound;
}

CFIndex CFArrayGetLastIndexOfValue(CFArrayRef theArray, CFRange range, const void *value) {
    if (!IsArray(theArray) || !CFRangeIsWithin(range, theArray->count)) return kCFNotFound;
    // With a range of length 0, i starts below range.location, so the loop never runs and
    // kCFNotFound is returned.
    for (CFIndex i = range.location + range.length - 1; i >= range.location; i--) {
        if (Equal(theArray, theArray->values[i], value)) return i;
    }
    return kCFNotFound;
}

Boolean CFArrayContainsValue(CFArrayRef theArray, CFRange range, const void *value) {
    return CFArrayGetFirstIndexOfValue(theArray, range, value) != kCFNotFound;
}

const void *CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx) {
    if (!IsArray(theArray) || idx < 0 || idx >= theArray->count) return nullptr;
    return theArray->values[idx];
}

// values must hold range.length pointers. They are copied without being retained, so they stay
// owned by the array.
void CFArrayGetValues(CFArrayRef theArray, CFRange range, const void **values) {
    if (!IsArray(theArray) || !values || !CFRangeIsWithin(range, theArray->count) || range.length == 0) return;
    memcpy(values, theArray->values + range.location, static_cast<size_t>(range.length) * sizeof(void *));
}

void CFArrayApplyFunction(CFArrayRef theArray, CFRange range, CFArrayApplierFunction applier, void *context) {
    if (!IsArray(theArray) || !applier || !CFRangeIsWithin(range, theArray->count)) return;
    // The loop also stops at the current count, so an applier that removes values from this array
    // cannot make it read past the end.
    for (CFIndex i = range.location; i < range.location + range.length && i < theArray->count; i++) {
        applier(theArray->values[i], context);
    }
}

void CFArrayAppendValue(CFMutableArrayRef theArray, const void *value) {
    if (!IsMutableArray(theArray)) return;
    // The address of value serves as a one-element array for ReplaceValues.
    ReplaceValues(theArray, CFRangeMake(theArray->count, 0), &value, 1);
}

void CFArrayInsertValueAtIndex(CFMutableArrayRef theArray, CFIndex idx, const void *value) {
    if (!IsMutableArray(theArray)) return;
    // The index is checked by ReplaceValues through CFRangeIsWithin; out-of-range indices change
    // nothing.
    ReplaceValues(theArray, CFRangeMake(idx, 0), &value, 1);
}

void CFArraySetValueAtIndex(CFMutableArrayRef theArray, CFIndex idx, const void *value) {
    if (!IsMutableArray(theArray) || idx < 0 || idx > theArray->count) return;
    // idx equal to count appends instead of replacing, because the range length becomes 0.
    ReplaceValues(theArray, CFRangeMake(idx, idx < theArray->count ? 1 : 0), &value, 1);
}

void CFArrayRemoveValueAtIndex(CFMutableArrayRef theArray, CFIndex idx) {
    if (!IsMutableArray(theArray) || idx < 0 || idx >= theArray->count) return;
    // Going through ReplaceValues releases the removed value.
    ReplaceValues(theArray, CFRangeMake(idx, 1), nullptr, 0);
}

void CFArrayRemoveAllValues(CFMutableArrayRef theArray) {
    if (!IsMutableArray(theArray)) return;
    // Going through ReplaceValues releases every removed value.
    ReplaceValues(theArray, CFRangeMake(0, theArray->count), nullptr, 0);
}

void CFArrayReplaceValues(CFMutableArrayRef theArray, CFRange range, const void **newValues, CFIndex newCount) {
    if (!IsMutableArray(theArray)) return;
    // Failures, such as a bad range or no memory, are silent: the array is left unchanged.
    ReplaceValues(theArray, range, newValues, newCount);
}

void CFArrayExchangeValuesAtIndices(CFMutableArrayRef theArray, CFIndex idx1, CFIndex idx2) {
    if (!IsMutableArray(theArray) || idx1 < 0 || idx2 < 0 || idx1 >= theArray->count || idx2 >= theArray->count) {
        return;
    }
    // No retain or release is needed, since both values stay in the array.
    std::swap(theArray->values[idx1], theArray->values[idx2]);
}

void CFArraySortValues(CFMutableArrayRef theArray, CFRange range, CFComparatorFunction comparator, void *context) {
    if (!IsMutableArray(theArray) || !comparator || !CFRangeIsWithin(range, theArray->count)) return;
    const void **first = theArray->values + range.location;
    // Only kCFCompareLessThan counts as less. Values the comparator calls equal keep their order
    // because the sort is stable.
    std::stable_sort(first, first + range.length,
                     [&](const void *a, const void *b) { return comparator(a, b, context) == kCFCompareLessThan; });
}

void CFArrayAppendArray(CFMutableArrayRef theArray, CFArrayRef otherArray, CFRange otherRange) {
    if (!IsMutableArray(theArray) || !IsArray(otherArray) || !CFRangeIsWithin(otherRange, otherArray->count)) return;
    if (otherRange.length == 0) return;
    // Copy first: the other array may be this one.
    const void **values = static_cast<const void **>(malloc(static_cast<size_t>(otherRange.length) * sizeof(void *)));
    if (!values) return;
    memcpy(values, otherArray->values + otherRange.location, static_cast<size_t>(otherRange.length) * sizeof(void *));
    // Appending through ReplaceValues retains each copied value once more with theArray's
    // callbacks.
    ReplaceValues(theArray, CFRangeMake(theArray->count, 0), values, otherRange.length);
    free(values);
}

/*
 * Gives byte-data objects a checked interface: each function tests its CFTypeRef with ZDIsData,
 * then casts it and forwards to the matching CFData call. Lengths arrive as unsigned int and are
 * checked against the signed 32-bit limit before any create or growth. Sums are done in 64 bits so
 * they cannot wrap. Read and replace functions return 0 on rejected input, while the
 * length-setting and append functions return 1 whether or not they changed anything. Scratch
 * memory from ZDZoneMalloc is freed before the function that took it returns.
 */
#include "core/ZDData.h"

#include <stdint.h>
#include <string.h>

#include "core/ZDTypeTest.h"
#include "core/ZDZone.h"

namespace {

// Unchecked casts; every caller tests ZDIsData before using them.
CFDataRef AsData(CFTypeRef object) { return (CFDataRef)object; }

CFMutableDataRef AsMutable(CFTypeRef object) { return (CFMutableDataRef)object; }

// Narrows CFDataGetLength to unsigned int so it compares directly with the unsigned arguments.
unsigned int Length(CFTypeRef data) { return (unsigned int)CFDataGetLength(AsData(data)); }

// CF lengths are signed 32-bit.
bool FitsCFIndex(unsigned long long value) { return value <= (unsigned long long)INT32_MAX; }

// The start must lie strictly before the end, so an empty range at the very end is refused. The
// end is summed in 64 bits so it cannot wrap. With 10 bytes, start 8 and length 2 passes (8 + 2 =
// 10), while start 10 and length 0 fails.
bool IsInside(unsigned int dataLength, unsigned int start, unsigned int length) {
    return start < dataLength && (unsigned long long)start + length <= dataLength;
}

}  // namespace

CFRange ZDRangeMake(unsigned int location, unsigned int length) {
    return CFRangeMake((CFIndex)location, (CFIndex)length);
}

CFTypeID ZDDataGetTypeID() { return CFDataGetTypeID(); }

unsigned int ZDDataGetLength(CFTypeRef data) {
    if (!ZDIsData(data))
        return 0;
    return Length(data);
}

// Tries the mutable pointer first and, when CF gives none, falls back to CFDataGetBytePtr with the
// const cast away.
UInt8* ZDDataGetBytePtr(CFTypeRef data) {
    if (!ZDIsData(data))
        return nullptr;
    UInt8* bytes = CFDataGetMutableBytePtr(AsMutable(data));
    if (bytes)
        return bytes;
    return (UInt8*)CFDataGetBytePtr(AsData(data));
}

UInt8* ZDDataGetMutableBytePtr(CFTypeRef data) {
    if (!ZDIsData(data))
        return nullptr;
    return CFDataGetMutableBytePtr(AsMutable(data));
}

CFMutableDataRef ZDDataCreateMutable() { return CFDataCreateMutable(kCFAllocatorDefault, 0); }

// The length check comes before creation, so an oversized request creates nothing; CFDataSetLength
// then fills the new bytes with zeros.
CFMutableDataRef ZDDataCreateMutableWithLength(unsigned int length) {
    if (!FitsCFIndex(length))
        return nullptr;
    CFMutableDataRef data = ZDDataCreateMutable();
    if (data)
        CFDataSetLength(data, (CFIndex)length);
    return data;
}

CFMutableDataRef ZDDataCreateMutableWithBytes(const void* bytes, unsigned int length) {
    // Null bytes is allowed and gives an empty mutable data; the length is only checked when there
    // are bytes to copy.
    if (bytes && !FitsCFIndex(length))
        return nullptr;
    CFMutableDataRef data = ZDDataCreateMutable();
    if (data && bytes)
        CFDataAppendBytes(data, (const UInt8*)bytes, (CFIndex)length);
    return data;
}

CFMutableDataRef ZDDataCreateMutableCopy(CFTypeRef data) {
    if (!ZDIsData(data))
        return nullptr;
    return CFDataCreateMutableCopy(kCFAllocatorDefault, 0, AsData(data));
}

CFDataRef ZDDataCreate(const void* bytes, unsigned int length) {
    // Unlike the mutable creator, null bytes gives nullptr here rather than an empty data.
    if (!bytes || !FitsCFIndex(length))
        return nullptr;
    return CFDataCreate(kCFAllocatorDefault, (const UInt8*)bytes, (CFIndex)length);
}

CFDataRef ZDDataCreateWithBytesNoCopy(const void* bytes, unsigned int length, int freeWhenDone) {
    if (!bytes || !FitsCFIndex(length))
        return nullptr;
    // A zero freeWhenDone passes kCFAllocatorNull, so the data never frees the bytes and the
    // caller must keep them alive for the data's whole life.
    return CFDataCreateWithBytesNoCopy(kCFAllocatorDefault, (const UInt8*)bytes, (CFIndex)length,
                                       freeWhenDone ? kCFAllocatorDefault : kCFAllocatorNull);
}

CFDataRef ZDDataCreateTakingBytes(const void* bytes, unsigned int length) {
    // Shorthand for freeWhenDone 1: the data takes over the bytes and frees them with the default
    // allocator.
    return ZDDataCreateWithBytesNoCopy(bytes, length, 1);
}

CFDataRef ZDDataCreateSubdata(CFTypeRef data, unsigned int start, unsigned int length) {
    // Copies the bytes into a new immutable data; any range IsInside refuses, including a
    // zero-length one at the end, gives nullptr.
    if (!ZDIsData(data) || !IsInside(Length(data), start, length))
        return nullptr;
    return CFDataCreate(kCFAllocatorDefault, CFDataGetBytePtr(AsData(data)) + start, (CFIndex)length);
}

int ZDDataGetAllBytes(CFTypeRef data, void* buffer) {
    if (!ZDIsData(data) || !buffer)
        return 0;
    // The buffer must hold the full length; an empty data copies nothing and still counts as
    // success.
    unsigned int length = Length(data);
    if (length)
        CFDataGetBytes(AsData(data), CFRangeMake(0, (CFIndex)length), (UInt8*)buffer);
    return 1;
}

int ZDDataGetBytes(CFTypeRef data, void* buffer, unsigned int length) {
    if (!ZDIsData(data) || !buffer)
        return 0;
    unsigned int count = Length(data);
    // Copies from the start and clamps to the shorter length: a 10-byte data with length 4 copies
    // 4 bytes, and with length 20 copies 10.
    if (length < count)
        count = length;
    if (count)
        CFDataGetBytes(AsData(data), CFRangeMake(0, (CFIndex)count), (UInt8*)buffer);
    return 1;
}

int ZDDataGetBytesInRange(CFTypeRef data, void* buffer, unsigned int start, unsigned int length) {
    if (!ZDIsData(data) || !buffer || !IsInside(Length(data), start, length))
        return 0;
    // A zero length inside the data succeeds without copying.
    if (length)
        CFDataGetBytes(AsData(data), ZDRangeMake(start, length), (UInt8*)buffer);
    return 1;
}

int ZDDataIsEqual(CFTypeRef data, CFTypeRef other) {
    // Identity is tested first, so two identical references give 1 even when they are null or not
    // data; other is not type-tested and CFEqual decides.
    if (data == other)
        return 1;
    if (!ZDIsData(data) || !other)
        return 0;
    return CFEqual(data, other) ? 1 : 0;
}

int ZDDataSetLength(CFTypeRef data, unsigned int length) {
    // Returns 1 even when the data is rejected or the length is too large and nothing changed.
    if (ZDIsData(data) && FitsCFIndex(length))
        CFDataSetLength(AsMutable(data), (CFIndex)length);
    return 1;
}

int ZDDataIncreaseLength(CFTypeRef data, unsigned int count) {
    // The new total must fit, not just the increase: 2147483000 bytes plus 1000 is refused.
    if (ZDIsData(data) && FitsCFIndex((unsigned long long)Length(data) + count))
        CFDataIncreaseLength(AsMutable(data), (CFIndex)count);
    return 1;
}

int ZDDataAppendBytes(CFTypeRef data, const void* bytes, unsigned int length) {
    if (ZDIsData(data) && bytes && FitsCFIndex((unsigned long long)Length(data) + length))
        CFDataAppendBytes(AsMutable(data), (const UInt8*)bytes, (CFIndex)length);
    return 1;
}

int ZDDataAppendData(CFTypeRef data, CFTypeRef other) {
    // Every path returns 1, including rejected input and a failed allocation.
    if (!ZDIsData(data) || !ZDIsData(other))
        return 1;
    unsigned int length = Length(other);
    if (length == 0 || !FitsCFIndex((unsigned long long)Length(data) + length))
        return 1;
    // Distinct objects append straight from the source's bytes.
    if (data != other) {
        CFDataAppendBytes(AsMutable(data), CFDataGetBytePtr(AsData(other)), (CFIndex)length);
        return 1;
    }
    // Appending a data to itself: the source bytes move when the data grows.
    void* copy = ZDZoneMalloc(nullptr, length);
    // If the scratch copy cannot be allocated, nothing is appended.
    if (copy) {
        memcpy(copy, CFDataGetBytePtr(AsData(other)), length);
        CFDataAppendBytes(AsMutable(data), (const UInt8*)copy, (CFIndex)length);
        ZDZoneFree(nullptr, copy);
    }
    return 1;
}

int ZDDataReplaceBytes(CFTypeRef data, unsigned int start, unsigned int length, const void* bytes) {
    return ZDDataReplaceBytesWithLength(data, start, length, bytes, length);
}

int ZDDataReplaceBytesWithLength(CFTypeRef data, unsigned int start, unsigned int length, const void* bytes,
                                 unsigned int newLength) {
    if (!ZDIsData(data))
        return 0;
    unsigned int dataLength = Length(data);
    // The start must be inside the data; it cannot equal the length, so this cannot insert at the
    // end.
    if (start >= dataLength)
        return 0;
    // Null bytes is accepted only when newLength is 0, which deletes the range.
    if (!bytes && newLength)
        return 0;
    // The replaced range is clamped at the end of the data. With 10 bytes, start 8 and length 5
    // replace 2 bytes; with newLength 5 the data grows to 10 - 2 + 5 = 13.
    unsigned int replaced = dataLength - start;
    if (length < replaced)
        replaced = length;
    // The resulting length is checked before anything changes.
    if (!FitsCFIndex((unsigned long long)dataLength - replaced + newLength))
        return 0;
    CFDataReplaceBytes(AsMutable(data), ZDRangeMake(start, replaced), (const UInt8*)bytes, (CFIndex)newLength);
    return 1;
}

// Replaces the range with length fresh bytes from ZDZoneMalloc. Because length is also the new
// length, a range past the end grows the data (10 bytes, start 8, length 5 gives 13). A zero
// length removes and inserts nothing.
int ZDDataResetBytes(CFTypeRef data, unsigned int start, unsigned int length) {
    if (!ZDIsData(data) || start >= Length(data))
        return 0;
    void* zeros = nullptr;
    if (length) {
        zeros = ZDZoneMalloc(nullptr, length);
        if (!zeros)
            return 0;
    }
    int result = ZDDataReplaceBytes(data, start, length, zeros);
    ZDZoneFree(nullptr, zeros);
    return result;
}

int ZDDataSetData(CFTypeRef data, CFTypeRef other) {
    if (!ZDIsData(data) || !ZDIsData(other))
        return 0;
    // Setting a data to itself returns at once with its bytes unchanged.
    if (data == other)
        return 1;
    CFDataReplaceBytes(AsMutable(data), CFRangeMake(0, CFDataGetLength(AsData(data))), CFDataGetBytePtr(AsData(other)),
                       CFDataGetLength(AsData(other)));
    return 1;
}

CFStringRef ZDDataCopyDescription(CFTypeRef data) {
    if (!ZDIsData(data))
        return nullptr;
    return CFCopyDescription(data);
}

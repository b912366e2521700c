// Byte buffers, immutable or mutable.
#include "CFRuntime.h"
#include "CFStringInternal.h"

#include <stdlib.h>
#include <string.h>

enum : uint32_t { kCFDataFlagMutable = 1 };

struct __CFData {
    CFRuntimeBase base;
    UInt8 *bytes;
    CFIndex length;
    // Equals length right after creation; Replace grows it by doubling, and shrinking the length
    // never lowers it.
    CFIndex capacity;           // bytes allocated, for data that owns its storage
    CFAllocatorRef deallocator; // frees the bytes of no-copy data (kCFAllocatorNull: never)
    // True for buffers from malloc, freed with free; false for no-copy data, whose bytes go to the
    // deallocator.
    bool ownsBytes;
};

static bool IsData(CFTypeRef cf) { return CFRuntimeIsType(cf, kCFRuntimeIDData); }
static bool IsMutableData(CFTypeRef cf) {
    return IsData(cf) && (static_cast<CFDataRef>(cf)->base.flags & kCFDataFlagMutable);
}

static void DataFinalize(CFTypeRef cf) {
    auto *d = const_cast<__CFData *>(static_cast<CFDataRef>(cf));
    // Owned bytes may be NULL when the data was created empty, which free accepts.
    if (d->ownsBytes) {
        free(d->bytes);
    } else if (d->bytes) {
        CFAllocatorDeallocate(d->deallocator, d->bytes);
    }
}

static Boolean DataEqual(CFTypeRef cf1, CFTypeRef cf2) {
    auto *a = static_cast<CFDataRef>(cf1);
    auto *b = static_cast<CFDataRef>(cf2);
    // The length check comes first so memcmp never reads past the shorter buffer, and empty data
    // needs no byte pointer.
    return a->length == b->length && (a->length == 0 || memcmp(a->bytes, b->bytes, a->length) == 0);
}

static CFHashCode DataHash(CFTypeRef cf) {
    auto *d = static_cast<CFDataRef>(cf);
    // Xor-then-multiply over at most the first 80 bytes keeps hashing long buffers cheap; for 100
    // bytes only bytes 0 to 79 are mixed.
    uint32_t hash = 2166136261u;
    CFIndex n = d->length < 80 ? d->length : 80;
    for (CFIndex i = 0; i < n; i++) {
        hash ^= d->bytes[i];
        hash *= 16777619u;
    }
    // Folding in the length lets buffers that differ only past byte 80 still hash apart when their
    // lengths differ.
    return hash ^ static_cast<uint32_t>(d->length);
}

// <0a1b2c ...>, the bytes in hex.
static CFStringRef DataCopyDescription(CFTypeRef cf) {
    auto *d = static_cast<CFDataRef>(cf);
    static const char hex[] = "0123456789abcdef";
    CFUnitBuffer buf;
    buf.Append('<');
    for (CFIndex i = 0; i < d->length && !buf.failed; i++) {
        // A space goes before every fourth byte, so bytes 0a 1b 2c 3d 4e print as <0a1b2c3d 4e>.
        if (i > 0 && i % 4 == 0) buf.Append(' ');
        buf.Append(hex[d->bytes[i] >> 4]);
        buf.Append(hex[d->bytes[i] & 15]);
    }
    buf.Append('>');
    // The loop stops early once the buffer fails, and a failed buffer gives NULL rather than a
    // truncated description.
    if (buf.failed) return nullptr;
    return CFStringCreateFromUnits(buf.units, buf.length, false);
}

const CFRuntimeClass kCFDataClass = {"CFData", DataFinalize, DataEqual, DataHash, DataCopyDescription};

CFTypeID CFDataGetTypeID(void) { return kCFRuntimeIDData; }

static __CFData *NewData(const UInt8 *bytes, CFIndex length, bool isMutable) {
    // A positive length needs bytes; a zero length leaves the byte pointer NULL.
    if (length < 0 || (length > 0 && !bytes)) return nullptr;
    auto *d = static_cast<__CFData *>(CFRuntimeCreateInstance(kCFRuntimeIDData, sizeof(__CFData)));
    if (!d) return nullptr;
    if (isMutable) d->base.flags |= kCFDataFlagMutable;
    d->ownsBytes = true;
    if (length > 0) {
        d->bytes = static_cast<UInt8 *>(malloc(static_cast<size_t>(length)));
        if (!d->bytes) {
            free(d);
            return nullptr;
        }
        memcpy(d->bytes, bytes, static_cast<size_t>(length));
    }
    d->length = d->capacity = length;
    return d;
}

CFDataRef CFDataCreate(CFAllocatorRef allocator, const UInt8 *bytes, CFIndex length) {
    return NewData(bytes, length, false);
}

CFDataRef CFDataCreateWithBytesNoCopy(CFAllocatorRef allocator, const UInt8 *bytes, CFIndex length,
                                      CFAllocatorRef bytesDeallocator) {
    // The same argument checks as NewData, but the caller's pointer is kept as is.
    if (length < 0 || (length > 0 && !bytes)) return nullptr;
    auto *d = static_cast<__CFData *>(CFRuntimeCreateInstance(kCFRuntimeIDData, sizeof(__CFData)));
    if (!d) return nullptr;
    d->bytes = const_cast<UInt8 *>(bytes);
    d->length = d->capacity = length;
    // ownsBytes is not set here, so finalizing hands the bytes to this deallocator rather than to
    // free.
    d->deallocator = bytesDeallocator;
    return d;
}

CFDataRef CFDataCreateCopy(CFAllocatorRef allocator, CFDataRef theData) {
    if (!IsData(theData)) return nullptr;
    return NewData(theData->bytes, theData->length, false);
}

CFMutableDataRef CFDataCreateMutable(CFAllocatorRef allocator, CFIndex capacity) { return NewData(nullptr, 0, true); }

CFMutableDataRef CFDataCreateMutableCopy(CFAllocatorRef allocator, CFIndex capacity, CFDataRef theData) {
    if (!IsData(theData)) return nullptr;
    return NewData(theData->bytes, theData->length, true);
}

CFIndex CFDataGetLength(CFDataRef theData) { return IsData(theData) ? theData->length : 0; }

const UInt8 *CFDataGetBytePtr(CFDataRef theData) { return IsData(theData) ? theData->bytes : nullptr; }

UInt8 *CFDataGetMutableBytePtr(CFMutableDataRef theData) { return IsMutableData(theData) ? theData->bytes : nullptr; }

void CFDataGetBytes(CFDataRef theData, CFRange range, UInt8 *buffer) {
    // The whole range must lie inside the data; an out-of-range request copies nothing rather than
    // a part.
    if (!IsData(theData) || !buffer || !CFRangeIsWithin(range, theData->length) || range.length == 0) return;
    memcpy(buffer, theData->bytes + range.location, static_cast<size_t>(range.length));
}

// Replaces the range with newLength bytes (zeros when newBytes is NULL).
static void Replace(CFMutableDataRef d, CFRange range, const UInt8 *newBytes, CFIndex newLength) {
    if (!IsMutableData(d) || !CFRangeIsWithin(range, d->length) || newLength < 0) return;
    // Worked in 64 bits so a large newLength cannot wrap; length 10, range {2,3} and newLength 5
    // give 12.
    int64_t total = static_cast<int64_t>(d->length) - range.length + newLength;
    if (total > INT32_MAX) return;
    UInt8 *copy = nullptr;
    // New bytes that point into this buffer are copied aside first, because realloc may move the
    // block and memmove may overwrite them.
    if (newBytes && newLength && newBytes >= d->bytes && newBytes < d->bytes + d->capacity) {
        copy = static_cast<UInt8 *>(malloc(static_cast<size_t>(newLength)));
        if (!copy) return;
        memcpy(copy, newBytes, static_cast<size_t>(newLength));
        newBytes = copy;
    }
    if (total > d->capacity) {
        // Doubling keeps repeated appends cheap: capacity 10 needing 15 grows to 20, while
        // capacity 0 needing 5 grows to exactly 5.
        int64_t grown = static_cast<int64_t>(d->capacity) * 2;
        if (grown < total) grown = total;
        if (grown > INT32_MAX) grown = INT32_MAX;
        void *block = realloc(d->bytes, static_cast<size_t>(grown));
        // On failure the data is left unchanged, and only the side copy is freed.
        if (!block) {
            free(copy);
            return;
        }
        d->bytes = static_cast<UInt8 *>(block);
        d->capacity = static_cast<CFIndex>(grown);
    }
    // Bytes after the range move to their new place before the range is written; with length 10,
    // range {2,3} and newLength 5, bytes 5 to 9 move to 7 to 11.
    CFIndex tail = d->length - range.location - range.length;
    if (tail > 0 && newLength != range.length) {
        memmove(d->bytes + range.location + newLength, d->bytes + range.location + range.length,
                static_cast<size_t>(tail));
    }
    if (newLength) {
        if (newBytes) {
            memcpy(d->bytes + range.location, newBytes, static_cast<size_t>(newLength));
        } else {
            // A NULL source zero-fills, which is how SetLength and IncreaseLength extend the data.
            memset(d->bytes + range.location, 0, static_cast<size_t>(newLength));
        }
    }
    d->length = static_cast<CFIndex>(total);
    free(copy);
}

void CFDataSetLength(CFMutableDataRef theData, CFIndex length) {
    if (!IsMutableData(theData) || length < 0) return;
    if (length < theData->length) {
        // Shrinking only lowers the length; the bytes past it and the capacity stay.
        theData->length = length;
    } else {
        Replace(theData, CFRangeMake(theData->length, 0), nullptr, length - theData->length);
    }
}

void CFDataIncreaseLength(CFMutableDataRef theData, CFIndex extraLength) {
    if (!IsMutableData(theData) || extraLength <= 0) return;
    Replace(theData, CFRangeMake(theData->length, 0), nullptr, extraLength);
}

void CFDataAppendBytes(CFMutableDataRef theData, const UInt8 *bytes, CFIndex length) {
    if (!IsMutableData(theData) || !bytes || length <= 0) return;
    Replace(theData, CFRangeMake(theData->length, 0), bytes, length);
}

void CFDataReplaceBytes(CFMutableDataRef theData, CFRange range, const UInt8 *newBytes, CFIndex newLength) {
    // A NULL source with a positive length is refused here so it is not taken as a zero fill; NULL
    // with length 0 deletes the range.
    if (!newBytes && newLength > 0) return;
    Replace(theData, range, newBytes, newLength);
}

void CFDataDeleteBytes(CFMutableDataRef theData, CFRange range) { Replace(theData, range, nullptr, 0); }

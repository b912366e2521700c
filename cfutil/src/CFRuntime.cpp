// Retain counting, type dispatch and the generic object functions.
#include "CFRuntime.h"

#include <new>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// The table is indexed by the enum in CFRuntime.h, so its order must match it. Identifier 0 and
// any out-of-range identifier have no class.
static const CFRuntimeClass *ClassOf(CFTypeID typeID) {
    static const CFRuntimeClass *const classes[kCFRuntimeIDCount] = {
        nullptr,         &kCFAllocatorClass, &kCFStringClass,       &kCFDataClass, &kCFArrayClass, &kCFDictionaryClass,
        &kCFNumberClass, &kCFBooleanClass,   &kCFCharacterSetClass, &kCFDateClass, &kCFURLClass,   &kCFWriteStreamClass,
    };
    return typeID < kCFRuntimeIDCount ? classes[typeID] : nullptr;
}

void *CFRuntimeCreateInstance(CFTypeID typeID, size_t size) {
    // calloc zero-fills the block, so every field after the header starts as null, zero or false.
    // size must be at least sizeof(CFRuntimeBase).
    void *block = calloc(1, size);
    if (!block) return nullptr;
    CFRuntimeBase *base = static_cast<CFRuntimeBase *>(block);
    // The atomic is constructed in place over the zeroed memory before the count is set to 1.
    new (&base->retainCount) std::atomic<int32_t>(1);
    base->typeID = typeID;
    return block;
}

void CFRuntimeInitImmortal(CFRuntimeBase *base, CFTypeID typeID) {
    new (&base->retainCount) std::atomic<int32_t>(kCFRuntimeImmortal);
    base->typeID = typeID;
}

CFTypeRef CFRetain(CFTypeRef cf) {
    if (!cf) return nullptr;
    auto *base = const_cast<CFRuntimeBase *>(static_cast<const CFRuntimeBase *>(cf));
    // compare_exchange_weak reloads count when it fails, so each retry works from the current
    // value. An immortal object is returned untouched.
    int32_t count = base->retainCount.load(std::memory_order_relaxed);
    while (count != kCFRuntimeImmortal) {
        // A count that would reach the immortal mark makes the object immortal instead.
        if (base->retainCount.compare_exchange_weak(count, count + 1, std::memory_order_relaxed)) break;
    }
    return cf;
}

void CFRelease(CFTypeRef cf) {
    if (!cf) return;
    auto *base = const_cast<CFRuntimeBase *>(static_cast<const CFRuntimeBase *>(cf));
    int32_t count = base->retainCount.load(std::memory_order_relaxed);
    for (;;) {
        // Immortal objects and objects whose count is already 0 or below are left alone.
        if (count == kCFRuntimeImmortal || count <= 0) return;
        if (base->retainCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel)) break;
    }
    // After the exchange, count holds the value from before the decrement, so only the release
    // that took it from 1 to 0 finalizes and frees.
    if (count != 1) return;
    const CFRuntimeClass *cls = ClassOf(base->typeID);
    // finalize frees only what the object owns; the block itself is freed here.
    if (cls && cls->finalize) cls->finalize(cf);
    free(base);
}

CFIndex CFGetRetainCount(CFTypeRef cf) {
    if (!cf) return 0;
    return static_cast<const CFRuntimeBase *>(cf)->retainCount.load(std::memory_order_relaxed);
}

CFTypeID CFGetTypeID(CFTypeRef cf) { return CFRuntimeTypeOf(cf); }

Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2) {
    // The same pointer, including two nulls, is always equal, so class equal functions only see
    // distinct objects.
    if (cf1 == cf2) return true;
    if (!cf1 || !cf2) return false;
    CFTypeID type = CFRuntimeTypeOf(cf1);
    if (type != CFRuntimeTypeOf(cf2)) return false;
    const CFRuntimeClass *cls = ClassOf(type);
    // Without an equal function, distinct objects of a type are never equal.
    return cls && cls->equal ? cls->equal(cf1, cf2) : false;
}

CFHashCode CFHash(CFTypeRef cf) {
    if (!cf) return 0;
    const CFRuntimeClass *cls = ClassOf(CFRuntimeTypeOf(cf));
    if (cls && cls->hash) return cls->hash(cf);
    uintptr_t address = reinterpret_cast<uintptr_t>(cf);
    return static_cast<CFHashCode>(address ^ (address >> 32));
}

CFStringRef CFCopyDescription(CFTypeRef cf) {
    if (!cf) return nullptr;
    const CFRuntimeClass *cls = ClassOf(CFRuntimeTypeOf(cf));
    if (cls && cls->copyDescription) return cls->copyDescription(cf);
    // The fallback description is "<className address>", or "CFType" for an identifier with no
    // class.
    char text[64];
    snprintf(text, sizeof text, "<%s %p>", cls ? cls->className : "CFType", cf);
    return CFRuntimeCreateStringFromUtf8(text);
}

void CFShow(CFTypeRef obj) {
    if (!obj) {
        fputs("(null)\n", stderr);
        fflush(stderr);
        return;
    }
    CFStringRef description = CFCopyDescription(obj);
    CFIndex length = description ? CFStringGetLength(description) : 0;
    CFIndex used = 0;
    CFRange all = CFRangeMake(0, length);
    // Lossy: a unit that UTF-8 cannot carry (a lone surrogate) shows as '?'.
    CFStringGetBytes(description, all, kCFStringEncodingUTF8, '?', false, nullptr, 0, &used);
    // One byte more than needed; the text is written with fwrite by length, so it is never read as
    // a C string.
    char *text = static_cast<char *>(malloc(static_cast<size_t>(used) + 1));
    if (text) {
        CFStringGetBytes(description, all, kCFStringEncodingUTF8, '?', false, reinterpret_cast<UInt8 *>(text), used,
                         &used);
        fwrite(text, 1, static_cast<size_t>(used), stderr);
    }
    fputc('\n', stderr);
    fflush(stderr);
    free(text);
    if (description) CFRelease(description);
}

// Allocators: the default one is malloc and free; the null one neither allocates nor frees.
#include "CFRuntime.h"

#include <stdlib.h>

// allocates is true for the malloc allocator and false for the null one. Every allocator function
// reads it through Allocates.
struct __CFAllocator {
    CFRuntimeBase base;
    bool allocates;
};

const CFRuntimeClass kCFAllocatorClass = {"CFAllocator", nullptr, nullptr, nullptr, nullptr};

static __CFAllocator g_mallocAllocator = {CF_RUNTIME_STATIC_BASE(kCFRuntimeIDAllocator), true};
static __CFAllocator g_nullAllocator = {CF_RUNTIME_STATIC_BASE(kCFRuntimeIDAllocator), false};

const CFAllocatorRef kCFAllocatorDefault = nullptr;
const CFAllocatorRef kCFAllocatorNull = &g_nullAllocator;

// NULL counts as allocating, which is how kCFAllocatorDefault (NULL) ends up behaving as malloc
// and free.
static bool Allocates(CFAllocatorRef allocator) { return !allocator || allocator->allocates; }

// Returns the static malloc allocator rather than NULL. The two behave alike because Allocates
// treats NULL as allocating.
CFAllocatorRef CFAllocatorGetDefault(void) { return &g_mallocAllocator; }

void *CFAllocatorAllocate(CFAllocatorRef allocator, CFIndex size, CFOptionFlags hint) {
    // A size of zero or less gives NULL instead of calling malloc(0). hint is ignored.
    if (size <= 0 || !Allocates(allocator)) return nullptr;
    return malloc(static_cast<size_t>(size));
}

void *CFAllocatorReallocate(CFAllocatorRef allocator, void *ptr, CFIndex newsize, CFOptionFlags hint) {
    if (!Allocates(allocator)) return nullptr;
    // With no old block, this acts as an allocation.
    if (!ptr) return newsize > 0 ? malloc(static_cast<size_t>(newsize)) : nullptr;
    // A size of zero or less frees the block and returns NULL, so the caller must drop its old
    // pointer.
    if (newsize <= 0) {
        free(ptr);
        return nullptr;
    }
    return realloc(ptr, static_cast<size_t>(newsize));
}

void CFAllocatorDeallocate(CFAllocatorRef allocator, void *ptr) {
    // The null allocator frees nothing, so memory handed over with kCFAllocatorNull stays the
    // caller's to manage.
    if (ptr && Allocates(allocator)) free(ptr);
}

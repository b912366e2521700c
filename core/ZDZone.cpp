#include "core/ZDZone.h"

#include <stdint.h>
#include <string.h>

namespace {

ZDZone gDefaultZone;

// CF sizes are signed 32-bit; larger requests get no block.
bool FitsCFIndex(size_t size) { return size <= (size_t)INT32_MAX; }

}  // namespace

ZDZone* ZDDefaultMallocZone() {
    // Racing first uses store the same two values.
    if (!gDefaultZone.name) {
        gDefaultZone.allocator = CFAllocatorGetDefault();
        gDefaultZone.name = CFSTR("Default Zone");
    }
    return &gDefaultZone;
}

CFStringRef ZDZoneName(ZDZone* zone) {
    if (!zone)
        zone = ZDDefaultMallocZone();
    return zone->name;
}

void ZDSetZoneName(ZDZone* zone, CFStringRef name) {
    if (!zone || zone == ZDDefaultMallocZone())
        return;
    // The zone keeps the name for its lifetime: zones are never destroyed.
    if (name)
        CFRetain(name);
    zone->name = name;
}

ZDZone* ZDCreateZone() { return nullptr; }

void ZDRecycleZone() {}

void* ZDZoneMalloc(ZDZone* zone, size_t size) {
    if (!FitsCFIndex(size))
        return nullptr;
    void* block = CFAllocatorAllocate(kCFAllocatorDefault, (CFIndex)size, 0);
    if (block)
        memset(block, 0, size);
    return block;
}

void* ZDZoneCalloc(ZDZone* zone, size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size)
        return nullptr;
    return ZDZoneMalloc(zone, count * size);
}

void* ZDZoneRealloc(ZDZone* zone, void* block, size_t size) {
    if (!FitsCFIndex(size))
        return nullptr;
    return CFAllocatorReallocate(kCFAllocatorDefault, block, (CFIndex)size, 0);
}

void ZDZoneFree(ZDZone* zone, void* block) {
    if (block)
        CFAllocatorDeallocate(kCFAllocatorDefault, block);
}

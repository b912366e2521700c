// Zero-filled memory blocks from the CF library's default allocator.
// There is one zone, the default zone; the zone arguments are accepted and ignored.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <stddef.h>

struct ZDZone {
    CFAllocatorRef allocator;
    CFStringRef name;
};

ZDZone* ZDDefaultMallocZone();
// kept: no caller in this program
CFStringRef ZDZoneName(ZDZone* zone);
// kept: no caller in this program
void ZDSetZoneName(ZDZone* zone, CFStringRef name);
// kept: no caller in this program
ZDZone* ZDCreateZone();
// kept: no caller in this program
void ZDRecycleZone();

// Blocks are freed with ZDZoneFree only.
void* ZDZoneMalloc(ZDZone* zone, size_t size);
void* ZDZoneCalloc(ZDZone* zone, size_t count, size_t size);
// kept: no caller in this program
void* ZDZoneRealloc(ZDZone* zone, void* block, size_t size);
void ZDZoneFree(ZDZone* zone, void* block);

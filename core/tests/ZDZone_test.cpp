/*
 * Checks the ZDZone allocation wrappers: malloc and calloc blocks come back zero-filled, oversized
 * or overflowing requests give null, and realloc keeps content. It also checks that the default
 * zone is a single zone on the default allocator whose name cannot be changed, while a
 * caller-built zone can be renamed.
 */
#include "core/ZDZone.h"

#include <gtest/gtest.h>
#include <stdint.h>

#include "core/tests/CFTestHelp.h"

TEST(ZDZone, MallocGivesZeroFilledBlocks) {
    for (size_t size : {1u, 16u, 4096u}) {
        unsigned char* block = (unsigned char*)ZDZoneMalloc(nullptr, size);
        ASSERT_NE(nullptr, block) << size;
        for (size_t i = 0; i < size; i++)
            ASSERT_EQ(0, block[i]) << "size " << size << " byte " << i;
        // Freeing through the default zone here and through nullptr below are both expected to
        // work.
        ZDZoneFree(ZDDefaultMallocZone(), block);
    }
    unsigned char* block = (unsigned char*)ZDZoneCalloc(nullptr, 4, 8);
    ASSERT_NE(nullptr, block);
    for (int i = 0; i < 32; i++)
        EXPECT_EQ(0, block[i]);
    ZDZoneFree(nullptr, block);
}

TEST(ZDZone, OversizedRequestsGiveNoBlock) {
    EXPECT_EQ(nullptr, ZDZoneMalloc(nullptr, (size_t)INT32_MAX + 1));
    // SIZE_MAX / 2 times 4 overflows size_t, so the product must be rejected rather than wrapped.
    EXPECT_EQ(nullptr, ZDZoneCalloc(nullptr, SIZE_MAX / 2, 4));
    ZDZoneFree(nullptr, nullptr);
}

TEST(ZDZone, ReallocKeepsContent) {
    char* block = (char*)ZDZoneMalloc(nullptr, 4);
    ASSERT_NE(nullptr, block);
    memcpy(block, "abc", 4);
    // Growing from 4 to 1000 bytes must carry over "abc" and its terminator.
    block = (char*)ZDZoneRealloc(nullptr, block, 1000);
    ASSERT_NE(nullptr, block);
    EXPECT_STREQ("abc", block);
    ZDZoneFree(nullptr, block);
}

TEST(ZDZone, DefaultZoneAndNames) {
    ZDZone* zone = ZDDefaultMallocZone();
    ASSERT_NE(nullptr, zone);
    EXPECT_EQ(zone, ZDDefaultMallocZone());
    EXPECT_EQ(CFAllocatorGetDefault(), zone->allocator);
    EXPECT_EQ("Default Zone", TextOf(ZDZoneName(nullptr)));
    EXPECT_EQ("Default Zone", TextOf(ZDZoneName(zone)));

    // Renaming the default zone, whether passed directly or as nullptr, is expected to leave its
    // name unchanged.
    ZDSetZoneName(zone, CFSTR("Other"));
    EXPECT_EQ("Default Zone", TextOf(ZDZoneName(zone)));
    ZDSetZoneName(nullptr, CFSTR("Other"));
    EXPECT_EQ("Default Zone", TextOf(ZDZoneName(nullptr)));

    EXPECT_EQ(nullptr, ZDCreateZone());
    ZDRecycleZone();

    ZDZone own = {CFAllocatorGetDefault(), CFSTR("Mine")};
    ZDSetZoneName(&own, CFSTR("Renamed"));
    EXPECT_EQ("Renamed", TextOf(ZDZoneName(&own)));
}

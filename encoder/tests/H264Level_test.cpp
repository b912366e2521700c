// The level a picture size needs, from the level asked for up.
#include <gtest/gtest.h>

#include "H264Level.h"

TEST(H264Level, SmallestLevelWhoseLimitsHoldThePicture) {
    struct Case {
        int asked, width, height, fps, expected;
    };
    const Case cases[] = {
        {30, 320, 240, 30, 30},      // fits the level asked for
        {30, 720, 576, 25, 30},      // 1620 macroblocks at 25: exactly level 3.0
        {30, 720, 576, 30, 31},      // the same frame at 30 exceeds 3.0's macroblock rate
        {30, 1280, 720, 30, 31},     // 3600 macroblocks: level 3.1 exactly
        {30, 1920, 1080, 30, 40},    // 120 x 68 = 8160 macroblocks
        {30, 1170, 2532, 30, 50},    // a portrait phone
        {30, 2048, 1536, 30, 50},    // a tablet
        {30, 2532, 1170, 30, 50},    // the phone turned
        {30, 4096, 2304, 30, 52},    // 36864 macroblocks: at 30 beyond 5.1's macroblock rate
        {30, 128, 4096, 30, 40},     // 256 macroblocks high: needs sqrt(8 * 8192) = 256 on a side
        {40, 320, 240, 30, 40},      // never below the level asked for
        {0, 1920, 1080, 30, 0},      // none asked: the encoder's own choice
        {30, 16384, 16384, 30, 62},  // beyond every level: the highest
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, H264LevelFor(c.asked, c.width, c.height, c.fps))
            << c.width << "x" << c.height << " at " << c.fps << " from " << c.asked;
}

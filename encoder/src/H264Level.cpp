/*
 * The limits of each level are checked in turn, from the level asked for up to the highest, and
 * the first level that holds the picture is returned.
 */
#include "H264Level.h"

#include <stdint.h>

namespace {

struct LevelLimits {
    int levelIdc;
    int64_t maxMbPerSecond;
    int64_t maxFrameMbs;
};

// H.264 Table A-1 (level 1b, a level 1 variant, left out).
constexpr LevelLimits kLevels[] = {
    {10, 1485, 99},       {11, 3000, 396},       {12, 6000, 396},       {13, 11880, 396},       {20, 11880, 396},
    {21, 19800, 792},     {22, 20250, 1620},     {30, 40500, 1620},     {31, 108000, 3600},     {32, 216000, 5120},
    {40, 245760, 8192},   {41, 245760, 8192},    {42, 522240, 8704},    {50, 589824, 22080},    {51, 983040, 36864},
    {52, 2073600, 36864}, {60, 4177920, 139264}, {61, 8355840, 139264}, {62, 16711680, 139264},
};

bool Holds(const LevelLimits& l, int64_t mbWidth, int64_t mbHeight, int fps) {
    int64_t frameMbs = mbWidth * mbHeight;
    // Each side at most sqrt(8 * MaxFS) macroblocks: side * side <= 8 * MaxFS.
    return frameMbs <= l.maxFrameMbs && mbWidth * mbWidth <= 8 * l.maxFrameMbs &&
           mbHeight * mbHeight <= 8 * l.maxFrameMbs && frameMbs * fps <= l.maxMbPerSecond;
}

}  // namespace

int H264LevelFor(int asked, int width, int height, int fps) {
    // Zero and negative values are returned unchanged, with no lookup.
    if (asked <= 0)
        return asked;
    // Sides are rounded up to whole 16-pixel macroblocks. For 1920x1080 at 30 fps this gives
    // 120x68 = 8160, and 8160 x 30 = 244800 per second. With 31 asked, levels 31 and 32 fail on
    // frame size, and level 40 holds.
    int64_t mbWidth = (int64_t(width) + 15) / 16;
    int64_t mbHeight = (int64_t(height) + 15) / 16;
    int chosen = 0;
    for (const LevelLimits& l : kLevels) {
        if (l.levelIdc < asked)
            continue;
        chosen = l.levelIdc;
        if (Holds(l, mbWidth, mbHeight, fps))
            return chosen;
    }
    // When no level holds, chosen is the last level tried (62). When asked is above every level,
    // nothing is tried, and asked itself is returned.
    return chosen ? chosen : asked;
}

/*
 * Works out export frame sizes. A piece's size is scaled down into a 720p or 1080p box, keeping
 * its aspect ratio and using even rounded sides, and its height is then set against a limit. A
 * list of piece dictionaries can also be scanned for its widest, tallest and largest sides.
 * FitFrameSize holds the logic shared by both boxes.
 */
#include "engine/FrameSize.h"

#include <math.h>
#include <stdint.h>

#include "core/ZDArray.h"
#include "core/ZDPlistHelp.h"
#include "core/TrackKeys.h"

ZDSize MakeFrameSize(float width, float height) { return ZDSizeMake(width, height); }

float FrameScaleFactor(float width, float height, float boxWidth, float boxHeight) {
    float byWidth = boxWidth / width;
    float byHeight = boxHeight / height;
    // The smaller ratio keeps both sides inside the box: 3840x1600 into 1920x1080 gives min(0.5,
    // 0.675) = 0.5.
    return byWidth < byHeight ? byWidth : byHeight;
}

double RoundHalfAwayFromZero(double value) { return value > 0 ? floor(value + 0.5) : ceil(value - 0.5); }

// A scaled side as an even unsigned count.
static float EvenSide(float side) {
    double rounded = RoundHalfAwayFromZero(side);
    // Values of 0 or less, or too large for 32 bits, give 0; an odd count drops by one, so 721.4
    // rounds to 721 and becomes 720.
    uint32_t value = rounded > 0 && rounded < 4294967296.0 ? (uint32_t)rounded : 0;
    if (value & 1) {
        value--;
    }
    return (float)value;
}

static ZDSize FitFrameSize(float width, float height, float heightLimit, float boxWidth, float boxHeight) {
    ZDSize result = ZDSizeMake(width, height);
    if (width > boxWidth || height > boxHeight) {
        float scale = FrameScaleFactor(width, height, boxWidth, boxHeight);
        result = ZDSizeMake(EvenSide(width * scale), EvenSide(height * scale));
    }
    // This tests the given height, not the scaled one: 640x360 with a limit of 480 in the 720p box
    // becomes 640x480, with the width unchanged.
    if (height < heightLimit) {
        result.height = heightLimit > boxHeight ? boxHeight : heightLimit;
    }
    // A limit above the box always ends at the box height, e.g. a limit of 1080 in the 720p box
    // gives 720.
    if (heightLimit > boxHeight) {
        result.height = boxHeight;
    }
    return result;
}

ZDSize FitFrameSize720p(float width, float height, float heightLimit) {
    return FitFrameSize(width, height, heightLimit, FRAME_BOX_720P_WIDTH, FRAME_BOX_720P_HEIGHT);
}

ZDSize FitFrameSize1080p(float width, float height, float heightLimit) {
    return FitFrameSize(width, height, heightLimit, FRAME_BOX_1080P_WIDTH, FRAME_BOX_1080P_HEIGHT);
}

FrameSizeScan ScanFrameSizes(CFArrayRef pieces) {
    FrameSizeScan scan = {ZDSizeMake(0, 0), ZDSizeMake(0, 0), ZDSizeMake(0, 0), 0};
    unsigned int count = ZDArrayGetCount(pieces);
    for (unsigned int i = 0; i < count; i++) {
        ZDPlistHelp help;
        help.Attach(ZDArrayGetObjectAtIndex(pieces, i), 0);
        float width = help.GetFloat(TRACK_KEY_WIDTH);
        float height = help.GetFloat(TRACK_KEY_HEIGHT);
        // The test is against the largest width so far, with >=, so a later piece of equal width
        // replaces the earlier one.
        if (width >= scan.largest.width) {
            scan.widest = ZDSizeMake(width, height);
        }
        if (height >= scan.largest.height) {
            scan.tallest = ZDSizeMake(width, height);
        }
        scan.largest = ZDSizeMake(width > scan.largest.width ? width : scan.largest.width,
                                  height > scan.largest.height ? height : scan.largest.height);
    }
    // count is the number of array entries, read or not.
    scan.count = count;
    return scan;
}

// Output frame sizes fitted into the 720p and 1080p boxes.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include "core/ZDGeometry.h"

#define FRAME_BOX_720P_WIDTH 1280.0f
#define FRAME_BOX_720P_HEIGHT 720.0f
#define FRAME_BOX_1080P_WIDTH 1920.0f
#define FRAME_BOX_1080P_HEIGHT 1080.0f

ZDSize MakeFrameSize(float width, float height);
// Scales a size larger than the box into it (even sides), then sets the height
// from heightLimit: the limit when the given height is below it, never above the box.
ZDSize FitFrameSize720p(float width, float height, float heightLimit);
ZDSize FitFrameSize1080p(float width, float height, float heightLimit);
// The smaller of boxWidth / width and boxHeight / height.
float FrameScaleFactor(float width, float height, float boxWidth, float boxHeight);
// floor(x + 0.5) for x > 0, ceil(x - 0.5) otherwise.
double RoundHalfAwayFromZero(double value);

// The frame sizes of a list of video pieces: the widest and the tallest piece
// (the last one of equal sides), and the largest width and height of all.
struct FrameSizeScan {
    ZDSize widest;
    ZDSize tallest;
    ZDSize largest;
    unsigned int count;
};
FrameSizeScan ScanFrameSizes(CFArrayRef pieces);

// The place of mirrored pictures on their file's clock: the mirroring
// header's time in microseconds, held to the receiver's clock (see
// FileClock). The mirroring stream comes in order, so no picture lies before
// the newest: one whose header time steps back lies a frame after it.
#pragma once

#include <stdint.h>

#include "media/FileClock.h"

// A picture's usual length: one frame at the 30 fps a video track describes,
// rounded up to a whole microsecond.
#define MIRROR_CLOCK_FRAME_US 33334

class MirrorClock {
public:
    void Reset();
    // The picture's place in microseconds (the first picture's is 0), or
    // that it is held until its place is decided. headerUs: the header's
    // time; receivedUs: the owner's time of the picture (0 when not known).
    FilePlace Advance(uint64_t headerUs, uint64_t receivedUs);
    // The file ends: the shift of the held pictures (see FileClock::EndHold).
    int64_t EndHold() { return clock.EndHold(); }

private:
    FileClock clock{1000000.0, MIRROR_CLOCK_FRAME_US};
};

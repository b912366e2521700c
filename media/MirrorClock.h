// The place of mirrored pictures on their file's clock: the mirroring
// header's time in microseconds, re-based when the sender's clock steps
// (see FileClock), so the places never step back further than a late
// picture and never run ahead of the receiver's clock by a jump.
#pragma once

#include <stdint.h>

#include "media/FileClock.h"

class MirrorClock {
public:
    void Reset();
    // The picture's place in microseconds (the first picture's is 0).
    // headerUs: the header's time; receivedUs: the owner's time of the
    // picture (0 when not known). A picture that re-bases the clock lies
    // reBaseStepUs or the receiver's step after the newest, whichever is
    // larger.
    int64_t Advance(uint64_t headerUs, uint64_t receivedUs, int64_t reBaseStepUs);

private:
    FileClock clock;
};

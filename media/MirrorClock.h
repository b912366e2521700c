// The place of mirrored pictures on their file's clock: the mirroring
// header's time in microseconds, moved on by every re-base of the sender's
// clock so far, so the places never step back further than a late picture.
#pragma once

#include <stdint.h>

class MirrorClock {
public:
    void Reset();
    // The picture's place. One at or after the newest picture moves the clock
    // on; a late one (at most maxLateUs behind the newest) lies at its own
    // place before the newest and moves nothing. A picture further behind is
    // a re-base of the sender's clock: it lies at the newest picture's place
    // and becomes the newest, so the pictures after it go on from there.
    int64_t Advance(uint64_t headerUs, uint64_t maxLateUs);

private:
    bool started = false;
    uint64_t newest = 0;
    // Added to header times: the sum of the re-bases' steps back.
    int64_t shift = 0;
};

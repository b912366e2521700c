// The place of mirrored pictures on their file's clock: the mirroring
// header's time in microseconds, held to the receiver's clock (see
// FileClock). The mirroring stream comes in order, so no picture lies before
// the newest. A picture that re-bases the clock lies one frame of the
// stream's own rate after the newest.
#pragma once

#include <stdint.h>

#include "media/FileClock.h"

// A picture's length until the stream shows its own: one frame at the 30 fps
// a video track describes, rounded up to a whole microsecond.
#define MIRROR_CLOCK_FRAME_US 33334
// How many of the newest steps between pictures tell the stream's frame
// length (their median).
#define MIRROR_CLOCK_STEPS 15

class MirrorClock {
public:
    void Reset();
    // The picture's place in microseconds (the first picture's is 0), or
    // that it is held until its place is decided. headerUs: the header's
    // time; receivedUs: the owner's time of the picture (0 when not known).
    FilePlace Advance(uint64_t headerUs, uint64_t receivedUs);
    // The file ends: the shift of the held pictures (see FileClock::EndHold).
    int64_t EndHold() { return clock.EndHold(); }
    // The owner's time of the file's first picture (see FileClock::FirstUnitUs).
    uint64_t FirstPictureUs() const { return clock.FirstUnitUs(); }
    // The stream's frame length in microseconds: the median of the newest
    // steps of its header times that lie between 0 and the tolerance (a
    // step back, a pause or a leap tells none); MIRROR_CLOCK_FRAME_US until
    // one does.
    int64_t FrameLength() const { return clock.UnitLength(); }

private:
    void NoteStep(uint64_t headerUs);

    FileClock clock{1000000.0, MIRROR_CLOCK_FRAME_US};
    bool started = false;
    uint64_t newestHeaderUs = 0;
    int64_t steps[MIRROR_CLOCK_STEPS] = {};
    int stepCount = 0;
    int nextStep = 0;
};

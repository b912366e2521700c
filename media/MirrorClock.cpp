/*
 * Feeds each picture's header time to a FileClock after learning the stream's frame length from
 * the recent steps between header times.
 */
#include "media/MirrorClock.h"

#include <algorithm>

void MirrorClock::Reset() { *this = MirrorClock(); }

void MirrorClock::NoteStep(uint64_t headerUs) {
    const bool known = started;
    // The unsigned difference is read as signed, so a time that goes back gives a negative step,
    // which is skipped.
    const int64_t step = (int64_t)(headerUs - newestHeaderUs);
    started = true;
    newestHeaderUs = headerUs;
    if (!known || step <= 0 || step > FILE_CLOCK_TOLERANCE_US)
        return;
    steps[nextStep] = step;
    nextStep = (nextStep + 1) % MIRROR_CLOCK_STEPS;
    if (stepCount < MIRROR_CLOCK_STEPS)
        stepCount++;
    int64_t sorted[MIRROR_CLOCK_STEPS];
    std::copy(steps, steps + stepCount, sorted);
    // Example: steps 33000, 34000 and 33500 sort so that index 1 of three holds 33500, which
    // becomes the unit length; with an even count the upper middle is taken.
    std::nth_element(sorted, sorted + stepCount / 2, sorted + stepCount);
    clock.SetUnitLength(sorted[stepCount / 2]);
}

FilePlace MirrorClock::Advance(uint64_t headerUs, uint64_t receivedUs) {
    NoteStep(headerUs);
    // Header times are below 2^32 seconds: they fit.
    return clock.Place((int64_t)headerUs, receivedUs, false);
}

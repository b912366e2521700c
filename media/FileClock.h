// The place of received units (pictures, sound packets) on the clock of the
// file they are written to. Each unit comes with its time on the sender's
// clock and the owner's time it was received at. The file follows the
// sender's clock, so reordering and late arrivals keep their places, until
// the sender's clock steps: a unit whose sender step from the newest unit
// exceeds the receiver's step by more than a second (the sender jumped
// ahead), or is below minus one second (it jumped back), re-bases the
// clock. It is placed after the newest unit by the receiver's step (at
// least by the re-base step the caller gives), and the units after it go on
// from there. A receiver-side stall (the receiver's step far larger than the
// sender's) re-bases nothing.
#pragma once

#include <stdint.h>

class FileClock {
public:
    void Reset();
    // The unit's place in clock units (unitsPerSecond of them a second; the
    // first unit's place is 0). sent: its time on the sender's clock in the
    // same units; receivedUs: the owner's time, 0 when not known (the
    // receiver is then taken to have followed the sender). A unit ahead of
    // the newest becomes the newest; a late one lies at its own place before
    // the newest and moves nothing.
    int64_t Place(int64_t sent, uint64_t receivedUs, double unitsPerSecond, int64_t reBaseStep);

    // The sender's step to the newest unit from the one before it when it
    // moved the clock on in order; 0 before that.
    int64_t NewestStep() const { return newestStep; }

private:
    bool started = false;
    int64_t newestSent = 0;
    uint64_t newestReceivedUs = 0;
    int64_t newestPlace = 0;
    int64_t newestStep = 0;
    // place = sent + shift.
    int64_t shift = 0;
};

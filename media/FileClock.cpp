#include "media/FileClock.h"

#include <math.h>

namespace {

// Steps are held within +-2^62 so that their sums and differences fit.
const int64_t kStepLimit = (int64_t)1 << 62;

int64_t Clamp(int64_t value) { return value > kStepLimit ? kStepLimit : value < -kStepLimit ? -kStepLimit : value; }

int64_t ClampDouble(double value) {
    return value >= (double)kStepLimit    ? kStepLimit
           : value <= -(double)kStepLimit ? -kStepLimit
                                          : (int64_t)llround(value);
}

// a - b, held within the step limit.
int64_t Step(int64_t a, int64_t b) {
    int64_t difference;
    if (__builtin_sub_overflow(a, b, &difference))
        return a > b ? kStepLimit : -kStepLimit;
    return Clamp(difference);
}

int64_t Add(int64_t a, int64_t b) {
    int64_t sum;
    if (__builtin_add_overflow(a, b, &sum))
        return a > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

}  // namespace

FileClock::FileClock(double units, int64_t length) { SetUnits(units, length); }

void FileClock::Reset() {
    const double units = unitsPerSecond;
    const int64_t length = unitLength;
    *this = FileClock(units, length);
}

void FileClock::SetUnits(double units, int64_t length) {
    unitsPerSecond = units >= 1 && units < (double)kStepLimit ? units : 1;
    unitLength = length > 0 ? Clamp(length) : 1;
    tolerance = ClampDouble((double)FILE_CLOCK_TOLERANCE_US * unitsPerSecond / 1000000.0);
}

int64_t FileClock::ReceiverUnits(uint64_t receivedUs) const {
    return ClampDouble((double)(int64_t)(receivedUs - receiverStartUs) * unitsPerSecond / 1000000.0);
}

int64_t FileClock::Place(int64_t sent, uint64_t receivedUs, bool late) {
    if (!started) {
        started = true;
        newestSent = sent;
        receiverKnown = receivedUs != 0;
        receiverStartUs = receivedUs;
        return 0;
    }
    const int64_t ds = Step(sent, newestSent);
    // A late unit lies where the sender's clock puts it, before the newest.
    if (late)
        return Add(newestPlace, ds);
    // In sequence: the sender's step, or one unit after the newest when the
    // sender's clock stepped back or stood still.
    int64_t place = ds > 0 ? Add(newestPlace, ds) : Add(newestPlace, unitLength);
    if (receivedUs && !receiverKnown) {
        // The receiver's clock starts here, at the unit's place.
        receiverKnown = true;
        receiverStartUs = receivedUs - (uint64_t)ClampDouble((double)place * 1000000.0 / unitsPerSecond);
    }
    if (!receiverKnown) {
        // Nothing to hold the file to: the sender's clock alone.
        newestSent = sent;
        newestPlace = place;
        return place;
    }
    // Without its receiver time a unit is taken to have come at most one
    // unit after the newest.
    const int64_t movedOn = ds <= 0 ? 0 : ds < unitLength ? ds : unitLength;
    const int64_t received = receivedUs ? ReceiverUnits(receivedUs) : Add(newestReceived, movedOn);
    // Ahead of the receiver's clock: the sender stepped forward.
    const int64_t afterNewest = Add(newestPlace, unitLength);
    if (Step(received, place) < -tolerance && place > afterNewest)
        place = afterNewest;
    // Lateness beyond the tolerance for a whole window lasts: the file moves
    // on by the least of it. Only true receiver times count.
    if (receivedUs) {
        const int64_t lateness = Step(received, place);
        if (lateness <= tolerance) {
            behind = false;
        } else if (!behind) {
            behind = true;
            behindSinceUs = receivedUs;
            leastLate = lateness;
        } else {
            if (lateness < leastLate)
                leastLate = lateness;
            if ((int64_t)(receivedUs - behindSinceUs) >= FILE_CLOCK_WINDOW_US) {
                place = Add(place, leastLate);
                behind = false;
            }
        }
    }
    newestSent = sent;
    newestPlace = place;
    newestReceived = received;
    return place;
}

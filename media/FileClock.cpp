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

}  // namespace

int64_t AddPlaces(int64_t place, int64_t step) {
    int64_t sum;
    if (__builtin_add_overflow(place, step, &sum))
        return place > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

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
    window = ClampDouble((double)FILE_CLOCK_WINDOW_US * unitsPerSecond / 1000000.0);
}

int64_t FileClock::ReceiverUnits(uint64_t receivedUs) const {
    return ClampDouble((double)(int64_t)(receivedUs - receiverStartUs) * unitsPerSecond / 1000000.0);
}

FilePlace FileClock::Place(int64_t sent, uint64_t receivedUs, bool late) {
    FilePlace result;
    if (!started) {
        started = true;
        newestSent = sent;
        receiverKnown = receivedUs != 0;
        receiverStartUs = receivedUs;
        return result;
    }
    const int64_t ds = Step(sent, newestSent);
    // A late unit lies where the sender's clock puts it, before the newest.
    if (late) {
        result.place = AddPlaces(newestPlace, ds);
        return result;
    }
    // In sequence: the sender's step, or one unit after the newest when the
    // sender's clock stepped back or stood still (a re-base).
    bool rebased = ds <= 0;
    int64_t place = rebased ? AddPlaces(newestPlace, unitLength) : AddPlaces(newestPlace, ds);
    if (receivedUs && !receiverKnown) {
        // The receiver's clock starts here, at the unit's place.
        receiverKnown = true;
        receiverStartUs = receivedUs - (uint64_t)ClampDouble((double)place * 1000000.0 / unitsPerSecond);
    }
    if (!receiverKnown) {
        // Nothing to hold the file to: the sender's clock alone.
        newestSent = sent;
        newestPlace = place;
        result.place = place;
        return result;
    }
    // Without its receiver time a unit is taken to have come at most one
    // unit after the newest.
    const bool timed = receivedUs != 0;
    const int64_t movedOn = ds <= 0 ? 0 : ds < unitLength ? ds : unitLength;
    const int64_t received = timed ? ReceiverUnits(receivedUs) : AddPlaces(newestReceived, movedOn);
    // Ahead of the receiver's clock: the sender stepped forward.
    const int64_t afterNewest = AddPlaces(newestPlace, unitLength);
    if (Step(received, place) < -tolerance && place > afterNewest) {
        place = afterNewest;
        rebased = true;
    }
    const int64_t lateness = Step(received, place);
    result.place = place;
    // The held units keep their places on the sender's clock when a unit
    // comes within the tolerance again (the burst after a stall drained), or
    // at a break of the sender's clock (a re-base, or a leap beyond the
    // tolerance) when they go on from the units written before them without
    // one: a change of the offset between the clocks lies at a break, so
    // they were only delayed on their way.
    const bool broken = rebased || Step(ds, unitLength) > tolerance;
    if (heldCount > 0 && ((timed && lateness <= tolerance) || (broken && !heldFromBreak))) {
        heldCount = 0;
        result.release = true;
    }
    if (heldCount == 0) {
        // A unit later than the tolerance, or one that cannot tell (no
        // receiver time), is held until it is known whether that lasts.
        if (!timed || lateness > tolerance) {
            heldCount = 1;
            heldSince = received;
            heldFromBreak = broken;
            lateKnown = timed;
            leastLate = lateness;
            result.held = true;
        }
    } else {
        // Only true receiver times tell the lateness; the window starts at
        // the first that does.
        if (timed && (!lateKnown || lateness < leastLate)) {
            if (!lateKnown)
                heldSince = received;
            lateKnown = true;
            leastLate = lateness;
        }
        if (Step(received, heldSince) >= window || heldCount >= FILE_CLOCK_HOLD_LIMIT) {
            // Late for a whole window (or as many units as a hold keeps):
            // lasting. The file moves on by the least lateness, the held
            // units and this one alike.
            result.shift = lateKnown ? leastLate : 0;
            heldCount = 0;
            result.release = true;
            result.place = AddPlaces(place, result.shift);
        } else {
            heldCount++;
            result.held = true;
        }
    }
    newestSent = sent;
    newestPlace = result.place;
    newestReceived = received;
    return result;
}

int64_t FileClock::EndHold() {
    const int64_t shift = heldCount && lateKnown ? leastLate : 0;
    heldCount = 0;
    newestPlace = AddPlaces(newestPlace, shift);
    return shift;
}

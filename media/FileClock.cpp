#include "media/FileClock.h"

#include <math.h>

namespace {

// Steps are held within +-2^62 so that their sums and differences fit.
const int64_t kStepLimit = (int64_t)1 << 62;

int64_t Clamp(int64_t value) { return value > kStepLimit ? kStepLimit : value < -kStepLimit ? -kStepLimit : value; }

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

void FileClock::Reset() { *this = FileClock(); }

int64_t FileClock::Place(int64_t sent, uint64_t receivedUs, double unitsPerSecond, int64_t reBaseStep) {
    if (!started) {
        started = true;
        newestSent = sent;
        newestReceivedUs = receivedUs;
        newestPlace = 0;
        newestStep = 0;
        shift = Step(0, sent);
        return 0;
    }
    const int64_t ds = Step(sent, newestSent);
    // Without both receiver times the receiver is taken to have followed
    // the sender (never backwards).
    int64_t dr = ds > 0 ? ds : 0;
    if (receivedUs && newestReceivedUs) {
        const double units = (double)Clamp((int64_t)(receivedUs - newestReceivedUs)) * unitsPerSecond / 1000000.0;
        dr = units >= (double)kStepLimit    ? kStepLimit
             : units <= -(double)kStepLimit ? -kStepLimit
                                            : (int64_t)llround(units);
    }
    const int64_t second = unitsPerSecond >= 1 && unitsPerSecond < (double)kStepLimit ? (int64_t)unitsPerSecond : 1;
    if (ds > dr + second || ds < -second) {
        // The sender's clock stepped: placed after the newest unit.
        const int64_t least = reBaseStep > 0 ? reBaseStep : 1;
        const int64_t place = Add(newestPlace, dr > least ? dr : least);
        shift = Step(place, sent);
        newestSent = sent;
        newestReceivedUs = receivedUs;
        newestPlace = place;
        return place;
    }
    const int64_t place = Add(sent, shift);
    if (ds > 0) {
        newestStep = ds;
        newestSent = sent;
        newestReceivedUs = receivedUs;
        newestPlace = place;
    }
    return place;
}

#include "media/RtpClock.h"

void RtpClock::Reset() {
    started = false;
    newest = 0;
    ticks = 0;
}

int64_t RtpClock::Advance(uint32_t rtpTimestamp, uint32_t maxLateTicks) {
    if (!started) {
        started = true;
        newest = rtpTimestamp;
        ticks = 0;
        return 0;
    }
    int32_t step = (int32_t)(rtpTimestamp - newest);
    if (step < 0) {
        if ((uint64_t)(-(int64_t)step) <= maxLateTicks)
            return ticks + step;
        newest = rtpTimestamp;  // re-based
        return ticks;
    }
    newest = rtpTimestamp;
    ticks += step;
    return ticks;
}

int64_t RtpClock::TicksToMicroseconds(int64_t ticks, double rate) {
    if (!(rate > 0))
        return 0;
    return (int64_t)((double)ticks * 1000000.0 / rate);
}

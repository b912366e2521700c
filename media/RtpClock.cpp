#include "media/RtpClock.h"

void RtpClock::Reset() {
    started = false;
    previous = 0;
    sentTicks = 0;
    clock.Reset();
}

int64_t RtpClock::Advance(uint32_t rtpTimestamp, uint64_t receivedUs, double rate) {
    if (started)
        sentTicks += (int32_t)(rtpTimestamp - previous);
    started = true;
    previous = rtpTimestamp;
    const int64_t packet = clock.NewestStep() > 0 ? clock.NewestStep() : RTP_CLOCK_DEFAULT_PACKET_TICKS;
    return clock.Place(sentTicks, receivedUs, rate > 0 ? rate : 44100.0, packet);
}

int64_t RtpClock::TicksToMicroseconds(int64_t ticks, double rate) {
    if (!(rate > 0))
        return 0;
    return (int64_t)((double)ticks * 1000000.0 / rate);
}

#include "media/RtpClock.h"

void RtpClock::Reset() {
    started = false;
    newest = 0;
    newestTicks = 0;
    newestSequence = 0;
    clock.Reset();
}

void RtpClock::SetStream(double streamRate, int64_t packetTicks) {
    rate = streamRate > 0 ? streamRate : RTP_CLOCK_DEFAULT_RATE;
    clock.SetUnits(rate, packetTicks > 0 ? packetTicks : RTP_CLOCK_DEFAULT_PACKET_TICKS);
}

FilePlace RtpClock::Advance(uint32_t rtpTimestamp, uint16_t sequence, uint64_t receivedUs, bool* late) {
    const bool isLate = started && (int16_t)(uint16_t)(sequence - newestSequence) <= 0;
    const int64_t ticks = started ? newestTicks + (int32_t)(rtpTimestamp - newest) : 0;
    if (late)
        *late = isLate;
    if (!isLate) {
        started = true;
        newest = rtpTimestamp;
        newestTicks = ticks;
        newestSequence = sequence;
    }
    return clock.Place(ticks, receivedUs, isLate);
}

int64_t RtpClock::TicksToMicroseconds(int64_t ticks, double ticksPerSecond) {
    if (!(ticksPerSecond > 0))
        return 0;
    return (int64_t)((double)ticks * 1000000.0 / ticksPerSecond);
}

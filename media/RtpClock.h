// The position of received RTP packets on their stream's clock: ticks are
// counted in 64 bits from the first packet through 32-bit differences, so the
// timestamp may wrap, and the total is converted to time at once, so nothing
// drifts however long the stream runs.
#pragma once

#include <stdint.h>

// Every packet behind the newest is late: the clock is never re-based.
#define RTP_CLOCK_NO_REBASE 0x80000000u

struct RtpClockTestAccess;

class RtpClock {
public:
    void Reset();
    // Ticks since the first packet. A packet ahead of the newest one moves
    // the clock on; a late one (at most maxLateTicks behind) lies before the
    // newest and moves nothing, so it shifts no later packet. A packet
    // further behind than reordering explains is a re-base of the sender's
    // clock: it adds nothing, lies at the newest packet's place and becomes
    // the newest, so the packets after it go on from there.
    int64_t Advance(uint32_t rtpTimestamp, uint32_t maxLateTicks = RTP_CLOCK_NO_REBASE);

    // ticks / rate in microseconds, truncated toward zero; 0 for a rate <= 0.
    static int64_t TicksToMicroseconds(int64_t ticks, double rate);

private:
    friend struct RtpClockTestAccess;
    bool started = false;
    uint32_t newest = 0;
    int64_t ticks = 0;
};

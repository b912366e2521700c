// The position of received RTP packets on their file's clock: ticks are
// counted in 64 bits from the first packet through 32-bit differences, so the
// timestamp may wrap, and the total is converted to time at once, so nothing
// drifts however long the stream runs. A step of the sender's clock re-bases
// it (see FileClock).
#pragma once

#include <stdint.h>

#include "media/FileClock.h"

// The length of a packet before the stream has shown one: AirTunes' 352
// frames a packet.
#define RTP_CLOCK_DEFAULT_PACKET_TICKS 352

struct RtpClockTestAccess;

class RtpClock {
public:
    void Reset();
    // Ticks since the first packet (rate ticks a second). receivedUs: the
    // owner's time of the packet (0 when not known). A packet ahead of the
    // newest one moves the clock on; a late one lies before the newest and
    // moves nothing, so it shifts no later packet. A packet that re-bases
    // the clock lies one packet's length (the newest in-order step) or the
    // receiver's step after the newest, whichever is larger.
    int64_t Advance(uint32_t rtpTimestamp, uint64_t receivedUs, double rate);

    // ticks / rate in microseconds, truncated toward zero; 0 for a rate <= 0.
    static int64_t TicksToMicroseconds(int64_t ticks, double rate);

private:
    friend struct RtpClockTestAccess;
    bool started = false;
    // The previous packet's timestamp and its tick count on the sender's
    // clock, extended to 64 bits.
    uint32_t previous = 0;
    int64_t sentTicks = 0;
    FileClock clock;
};

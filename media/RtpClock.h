// The position of received RTP packets on their file's clock: ticks are
// counted in 64 bits from the first packet through 32-bit differences, so the
// timestamp may wrap, and the total is converted to time at once, so nothing
// drifts however long the stream runs. The file is held to the receiver's
// clock (see FileClock); packets are told late by their sequence number.
#pragma once

#include <stdint.h>

#include "media/FileClock.h"

// The length of a packet when the stream's format gives none: AirTunes' 352
// frames a packet.
#define RTP_CLOCK_DEFAULT_PACKET_TICKS 352
#define RTP_CLOCK_DEFAULT_RATE 44100.0

struct RtpClockTestAccess;

class RtpClock {
public:
    // Forgets the packets; the stream's rate and packet length stay.
    void Reset();
    // The stream's rate in ticks a second (<= 0: 44100) and its packets'
    // length in ticks (<= 0: RTP_CLOCK_DEFAULT_PACKET_TICKS), which a packet
    // that re-bases the clock lies after the newest.
    void SetStream(double rate, int64_t packetTicks);

    // Ticks since the first packet, or that the packet is held until its
    // place is decided (see FileClock). sequence: the RTP sequence number;
    // receivedUs: the owner's time of the packet (0 when not known). A packet
    // whose sequence number is not after the newest one's is late (*late is
    // set): it lies at its own place, moves nothing, so it shifts no later
    // packet, and is never held. A packet in sequence whose timestamp steps
    // re-bases the clock.
    FilePlace Advance(uint32_t rtpTimestamp, uint16_t sequence, uint64_t receivedUs, bool* late = nullptr);
    // The file ends: the shift in ticks of the held packets (see
    // FileClock::EndHold).
    int64_t EndHold() { return clock.EndHold(); }

    // ticks at the stream's rate in microseconds, truncated toward zero.
    int64_t ToMicroseconds(int64_t ticks) const { return TicksToMicroseconds(ticks, rate); }
    // ticks / ticksPerSecond in microseconds, truncated toward zero; 0 for a
    // rate <= 0.
    static int64_t TicksToMicroseconds(int64_t ticks, double ticksPerSecond);

private:
    friend struct RtpClockTestAccess;
    double rate = RTP_CLOCK_DEFAULT_RATE;
    bool started = false;
    // The newest packet in sequence: its timestamp, its tick count on the
    // sender's clock extended to 64 bits, and its sequence number.
    uint32_t newest = 0;
    int64_t newestTicks = 0;
    uint16_t newestSequence = 0;
    FileClock clock{RTP_CLOCK_DEFAULT_RATE, RTP_CLOCK_DEFAULT_PACKET_TICKS};
};

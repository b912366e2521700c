// The position of received RTP packets on their file's clock: ticks are
// counted in 64 bits through 32-bit differences, so the timestamp may wrap,
// and the total is converted to time at once, so nothing drifts however long
// the stream runs. The file is held to the receiver's clock (see FileClock).
// Packets are told late by their sequence number, within their session: as
// RTP receivers judge it, a number more than RTP_CLOCK_DROPOUT ahead of the
// newest or more than RTP_CLOCK_MISORDER behind it does not belong to the
// session; the packet is set aside, and when the next packet follows it in
// sequence a new session began with it (the sender restarted, or a long
// loss), the judgement of lateness starting afresh there. When the session
// ends first (the file ends, or the stream is set up again), nothing tells
// where the packet set aside lies: it is placed as a packet in sequence
// whose timestamp stands still, one packet after the newest.
#pragma once

#include <stdint.h>

#include "media/FileClock.h"

// The length of a packet when the stream's format gives none: AirTunes' 352
// frames a packet.
#define RTP_CLOCK_DEFAULT_PACKET_TICKS 352
#define RTP_CLOCK_DEFAULT_RATE 44100.0
// The sequence numbers a packet may lie ahead of the newest (packets lost on
// the way) or behind it (late) and still belong to its session.
#define RTP_CLOCK_DROPOUT 3000
#define RTP_CLOCK_MISORDER 100

struct RtpClockTestAccess;

// What the RTP clock decided for one packet: its place on the file's clock
// (see FilePlace), or that it is left out or set aside.
struct RtpPlace : FilePlace {
    // The packet comes after a later one of its session, or again: it is
    // left out.
    bool late = false;
    // Its sequence number does not belong to the session: the packet is set
    // aside until the next one tells whether a new session began with it.
    bool setAside = false;
    // A packet was set aside before this one and this one follows it in
    // sequence, or its session ended (NewSession): the packet set aside is
    // placed at `aside`, before this one.
    bool takeAside = false;
    FilePlace aside;
};

// What the RTP clock decided when the file ends (see RtpClock::EndHold).
struct RtpEnd {
    // The shift of the held packets (see FileClock::EndHold).
    int64_t shift = 0;
    // A packet was set aside: it is written after them, at aside.place.
    bool takeAside = false;
    FilePlace aside;
};

class RtpClock {
public:
    // Forgets the packets; the stream's rate and packet length stay.
    void Reset();
    // The stream's rate in ticks a second (<= 0: 44100) and its packets'
    // length in ticks (<= 0: RTP_CLOCK_DEFAULT_PACKET_TICKS), which a packet
    // that re-bases the clock lies after the newest.
    void SetStream(double rate, int64_t packetTicks);
    // A new RTP session of the stream begins (the stream was set up again):
    // the next packet starts the judgement of lateness afresh, whatever its
    // sequence number. The file's clock goes on. A packet set aside is
    // placed one packet after the newest (takeAside, aside; see RtpPlace).
    RtpPlace NewSession();

    // The packet's place in ticks since the first packet (see RtpPlace).
    // sequence: the RTP sequence number; receivedUs: the owner's time of the
    // packet (0 when not known). A late packet (*late is set) lies at its own
    // place, moves nothing, so it shifts no later packet, and is never held.
    RtpPlace Advance(uint32_t rtpTimestamp, uint16_t sequence, uint64_t receivedUs, bool* late = nullptr);
    // The file ends: the shift in ticks of the held packets (see
    // FileClock::EndHold), and where a packet set aside is written after
    // them: one packet after the newest, or where the receiver's clock puts
    // it when it came later than that (as the file's end places any held
    // packet).
    RtpEnd EndHold();
    // The owner's time of the file's first packet (see FileClock::FirstUnitUs).
    uint64_t FirstPacketUs() const { return clock.FirstUnitUs(); }

    // ticks at the stream's rate in microseconds, truncated toward zero.
    int64_t ToMicroseconds(int64_t ticks) const { return TicksToMicroseconds(ticks, rate); }
    // ticks / ticksPerSecond in microseconds, truncated toward zero; 0 for a
    // rate <= 0.
    static int64_t TicksToMicroseconds(int64_t ticks, double ticksPerSecond);

private:
    friend struct RtpClockTestAccess;
    // Places the packet as the newest in sequence of its session.
    FilePlace Take(uint32_t rtpTimestamp, uint16_t sequence, uint64_t receivedUs);
    // Places the packet set aside as the newest, one packet after the one
    // before: its session is not known, so its timestamp places nothing;
    // packets after it step from it.
    FilePlace TakeAside();

    double rate = RTP_CLOCK_DEFAULT_RATE;
    bool started = false;
    // The next packet begins a session.
    bool sessionStarts = true;
    // The newest packet in sequence: its timestamp, its tick count on the
    // sender's clock extended to 64 bits, and its sequence number.
    uint32_t newest = 0;
    int64_t newestTicks = 0;
    uint16_t newestSequence = 0;
    // The packet set aside, while one is.
    bool asideKept = false;
    uint32_t asideTimestamp = 0;
    uint16_t asideSequence = 0;
    uint64_t asideReceivedUs = 0;
    FileClock clock{RTP_CLOCK_DEFAULT_RATE, RTP_CLOCK_DEFAULT_PACKET_TICKS};
};

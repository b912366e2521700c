// The position of received RTP packets on their file's clock: ticks are
// counted in 64 bits through 32-bit differences, so the timestamp may wrap,
// and the total is converted to time at once, so nothing drifts however long
// the stream runs. The file is held to the receiver's clock (see FileClock).
// Packets are told late by their sequence number within their session, as
// RTP receivers judge it, and where the number alone cannot tell a late or
// resent packet from the start of a new session (a number a little behind
// the newest, or a run far behind that comes in order), by their timestamp:
// one that lies where the session puts its number is the session's. A
// packet that may begin a new session is kept on probation, with the
// packets that come like it, until two of them in sequence show that one
// began (the sender restarted, or a long loss); the rule is written beside
// Advance in RtpClock.cpp.
#pragma once

#include <stdint.h>

#include <vector>

#include "media/FileClock.h"

// The length of a packet when the stream's format gives none: AirTunes' 352
// frames a packet.
#define RTP_CLOCK_DEFAULT_PACKET_TICKS 352
#define RTP_CLOCK_DEFAULT_RATE 44100.0
// The sequence numbers a packet may lie ahead of the newest (packets lost on
// the way) and still belong to its session; and behind the two in sequence
// that begin a new session (its first packets reordered), and still belong
// to it.
#define RTP_CLOCK_DROPOUT 3000
#define RTP_CLOCK_MISORDER 100
// The packets kept on probation at most: a few, as a new session's first
// packets come reordered or mixed with late ones of the old session.
#define RTP_CLOCK_PROBATION 8
// The session's newest packets whose timestamps are kept to tell late and
// resent packets by (8 s of AirTunes' 352-tick packets): a power of 2.
#define RTP_CLOCK_HISTORY 1024

struct RtpClockTestAccess;

// A packet on probation that the clock places now (see FilePlace): the one
// kept in probation slot `slot` (0 to RTP_CLOCK_PROBATION).
struct RtpTaken {
    int slot = 0;
    FilePlace place;
};

// What the RTP clock decided for one packet: its place on the file's clock
// (see FilePlace), or that it is left out or kept on probation.
struct RtpPlace : FilePlace {
    // The packet comes after a later one of its session, or again: it is
    // left out.
    bool late = false;
    // It may begin a new session: it is kept in probation slot `slot` until
    // that is known (its own place above is not used).
    bool setAside = false;
    int slot = 0;
    // Packets on probation placed with this one (it may be one of them), in
    // this order: a new session's, or ones that begin none.
    std::vector<RtpTaken> taken;
};

// What the RTP clock decided when the file ends (see RtpClock::EndHold).
struct RtpEnd {
    // The shift of the held packets (see FileClock::EndHold).
    int64_t shift = 0;
    // The packets on probation, written after them in this order, each at
    // its final place.
    std::vector<RtpTaken> taken;
};

class RtpClock {
public:
    // Forgets the packets; the stream's rate and packet length stay.
    void Reset();
    // The stream's rate in ticks a second (<= 0: 44100) and its packets'
    // length in ticks (<= 0: RTP_CLOCK_DEFAULT_PACKET_TICKS), which a packet
    // that re-bases the clock lies after the newest, and the spacing of the
    // session's timestamps by which late and resent packets are told.
    void SetStream(double rate, int64_t packetTicks);
    // A new RTP session of the stream begins (the stream was set up again):
    // the next packet starts the judgement of lateness afresh, whatever its
    // sequence number. The file's clock goes on. The packets on probation
    // are placed one packet after the newest each (see RtpTaken).
    std::vector<RtpTaken> NewSession();

    // The packet's place in ticks since the first packet (see RtpPlace).
    // sequence: the RTP sequence number; receivedUs: the owner's time of the
    // packet (0 when not known). A late packet (*late is set) lies at its own
    // place, moves nothing, so it shifts no later packet, and is never held.
    RtpPlace Advance(uint32_t rtpTimestamp, uint16_t sequence, uint64_t receivedUs, bool* late = nullptr);
    // The file ends: the shift in ticks of the held packets (see
    // FileClock::EndHold), and where the packets on probation are written
    // after them: one packet after the newest each, or where the receiver's
    // clock puts it when it came later than that (as the file's end places
    // any held packet).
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
    // A session's newest packet in sequence: its sequence number, the number
    // extended to 64 bits (each session's numbers lie apart from the
    // others'), and its timestamp.
    struct Session {
        bool known = false;
        uint16_t newestSequence = 0;
        int64_t newestIndex = 0;
        uint32_t newest = 0;
    };
    // A packet the session took: its extended number and timestamp.
    struct Taken {
        int64_t index = -1;
        uint32_t timestamp = 0;
    };
    // A packet on probation; came: when, among those kept.
    struct Candidate {
        uint32_t timestamp;
        uint16_t sequence;
        uint64_t receivedUs;
        int slot;
        uint64_t came;
    };

    // Places the packet as the newest in sequence of its session (or as the
    // first of a new one).
    FilePlace Take(uint32_t rtpTimestamp, uint16_t sequence, uint64_t receivedUs);
    // Places a packet on probation that begins no session as the newest, one
    // packet after the one before: its timestamp places nothing; packets
    // after it step from the one before.
    FilePlace TakeStray(const Candidate& candidate);
    // Keeps the packet on probation, and places those that are decided now.
    RtpPlace Probation(uint32_t rtpTimestamp, uint16_t sequence, uint64_t receivedUs);
    // Two packets on probation lie in sequence from `first` on: a new session
    // began. Its packets on probation are placed in sequence order, after the
    // others (which begin none).
    void Confirm(uint16_t first, std::vector<RtpTaken>& taken);
    // The timestamp lies within a packet's length of where the session puts
    // the number: its spacing (the packet length) from the nearest packet it
    // took on either side of the number (the packet itself, when it came
    // before), or from its newest when it has none near.
    bool Fits(const Session& of, uint32_t rtpTimestamp, uint16_t sequence) const;
    // The same for the packets on probation, from each of them; same: one
    // that fits has the number.
    bool FitsProbation(uint32_t rtpTimestamp, uint16_t sequence, bool* same) const;
    // The packet is a late one of the session before (see Advance's rule, 4).
    bool FitsEnded(uint32_t rtpTimestamp, uint16_t sequence) const;
    // The timestamp lies within a packet's length of `numbers` packets'
    // spacing from `from`.
    bool Near(uint32_t rtpTimestamp, uint32_t from, int64_t numbers) const;
    // The taken packet with the extended number, if the history holds it.
    const Taken* TakenAt(int64_t index) const;

    double rate = RTP_CLOCK_DEFAULT_RATE;
    bool started = false;
    // The next packet begins a session.
    bool sessionStarts = true;
    // The session in which packets are taken, and the one before it, whose
    // late packets may still come; newestTicks: the newest packet's tick
    // count on the sender's clock, extended to 64 bits across sessions.
    Session session;
    Session previous;
    int64_t newestTicks = 0;
    // The taken packets' timestamps by extended number, modulo
    // RTP_CLOCK_HISTORY (allocated at the first packet).
    std::vector<Taken> history;
    // The packets on probation, in sequence order from the first of them
    // (probationFrom: its number).
    std::vector<Candidate> candidates;
    uint16_t probationFrom = 0;
    uint64_t candidatesCame = 0;
    FileClock clock{RTP_CLOCK_DEFAULT_RATE, RTP_CLOCK_DEFAULT_PACKET_TICKS};
};

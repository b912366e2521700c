// Packet positions on the RTP clock: no drift over an hour, wrapping
// timestamps, late packets (by sequence number) that shift nothing, and
// steps of the sender's clock re-based against the receiver's.
#include "media/RtpClock.h"

#include <gtest/gtest.h>

#include <vector>

struct RtpClockTestAccess {
    static bool Started(const RtpClock& clock) { return clock.started; }
};

namespace {

const uint64_t R0 = 7000000000ull;  // the owner's clock at the first packet
const double kRate = 44100;

// The owner's time of a packet `ticks` after the first, had both clocks run alike.
uint64_t Received(int64_t ticks) { return R0 + (uint64_t)((double)ticks * 1e6 / kRate); }

}  // namespace

TEST(RtpClock, StepsFromTheFirstPacket) {
    RtpClock clock;
    EXPECT_EQ(clock.Advance(1000, 0, Received(0)).place, 0);
    EXPECT_EQ(clock.Advance(1352, 1, Received(352)).place, 352);
    EXPECT_EQ(clock.Advance(1704, 2, Received(704)).place, 704);
    // The total is converted at once: 704 ticks are 15963 us, not 2 x 7981.
    EXPECT_EQ(RtpClock::TicksToMicroseconds(352, 44100), 7981);
    EXPECT_EQ(RtpClock::TicksToMicroseconds(704, 44100), 15963);
    EXPECT_EQ(RtpClock::TicksToMicroseconds(704, 0), 0);
}

TEST(RtpClock, LatePacketsShiftNothingAndTimestampsMayWrap) {
    RtpClock clock;
    bool late = true;
    EXPECT_EQ(clock.Advance(0xFFFFFF00u, 0xFFFE, Received(0), &late).place, 0);
    EXPECT_FALSE(late);
    EXPECT_EQ(clock.Advance(0xFFFFFF00u + 352, 0xFFFF, Received(352)).place, 352);
    EXPECT_EQ(clock.Advance(0xFFFFFF00u + 1056, 1, Received(1056)).place, 1056);       // both wrapped past zero
    EXPECT_EQ(clock.Advance(0xFFFFFF00u + 704, 0, Received(1056), &late).place, 704);  // late: its own place
    EXPECT_TRUE(late);
    EXPECT_EQ(clock.Advance(0xFFFFFF00u + 1408, 2, Received(1408), &late).place, 1408);  // later packets keep theirs
    EXPECT_FALSE(late);
    EXPECT_EQ(clock.Advance(0xFFFFFF00u + 1408, 2, Received(1408), &late).place, 1408);  // the same packet again
    EXPECT_TRUE(late);
    clock.Reset();
    EXPECT_FALSE(RtpClockTestAccess::Started(clock));
    EXPECT_EQ(clock.Advance(0, 7, Received(0)).place, 0);  // a first timestamp of 0 is a timestamp like any other
    EXPECT_EQ(clock.Advance(352, 8, Received(352)).place, 352);
}

// After two packets 1024 ticks (one packet of the stream) apart on both
// clocks, the packets of each row: a packet in sequence whose timestamp steps
// back, or ahead of the receiver's clock by more than the tolerance, is
// re-based one packet after the newest; a late packet (an earlier sequence
// number) lies at its own place; anything else keeps the sender's clock.
// Packets later than the tolerance, and a packet whose timestamp leaps
// ahead further than the band (a pause of both clocks may hide a step), are
// held: the late ones written at their places on the sender's clock once a
// packet comes within it again; lateness beyond the band that lasts a window,
// or until the file ends, moves them and the file on to the receiver's
// clock, and a file that would lie ahead of it back. An arrival gap, or a
// second leap, decides the packets held before it on their own.
TEST(RtpClock, StepsOfTheSendersClockAreReBased) {
    const int64_t kAtItsPlace = INT64_MIN;
    struct Packet {
        int64_t rtp;               // taken modulo 2^32
        int64_t receivedTicks;     // the owner's time, in ticks after the first packet; -1: not known
        int64_t place;             // the place Advance gives (a held packet's before its shift)
        bool late = false;         // sent with an earlier sequence number than the newest
        bool held = false;         // its place waits
        int64_t at = kAtItsPlace;  // where it is written, when its hold moves it
    };
    const int64_t B = 100000;   // the first packet's timestamp
    const int64_t S = 44100;    // a second
    const int64_t F = S / 5;    // 200 ms, below the tolerance
    const int64_t T3 = 13230;   // 300 ms, beyond it
    const int64_t T26 = 11466;  // 260 ms, just beyond it
    struct Case {
        const char* name;
        std::vector<Packet> packets;
    } cases[] = {
        {"in order", {{B + 2048, 2048, 2048}, {B + 3072, 3072, 3072}}},
        {"late by a second", {{B + 1024 - S, 2048, 1024 - S, true}, {B + 2048, 2048, 2048}}},
        {"late by a packet", {{B + 1024, 2048, 1024, true}, {B + 2048, 2048, 2048}}},
        {"back by a packet, in sequence", {{B, 2048, 2048}, {B + 1024, 3072, 3072}}},
        {"back by more than a second", {{B + 1024 - S - 1, 2048, 2048}, {B + 2048 - S - 1, 3072, 3072}}},
        {"back across the wrap", {{0xFFFFFF00u, 2048, 2048}, {0xFFFFFF00u + 1024, 3072, 3072}}},
        {"ahead by ten seconds", {{B + 10 * S, 2048, 2048}, {B + 10 * S + 1024, 3072, 3072}}},
        {"ahead by a second", {{B + 2048 + S, 2048, 2048}}},
        {"ahead further than the receiver", {{B + 2048 + S + 1, 2048, 2048}}},
        // Beyond the band a step is held until the packets after it tell:
        // the second shows the first ahead of the receiver's clock, which
        // takes it back, and the file's end takes back the second: they
        // never add up.
        {"ahead by 200 ms, twice",
         {{B + 2048 + F, 2048, 2048 + F, false, true, 2048}, {B + 3072 + 2 * F, 3072, 3072 + F, false, true, 3072}}},
        // Packets that arrive late together: the receiver's clock stalled.
        // The file ends before it is known whether that lasts: they are
        // written on the receiver's clock, a packet apart.
        {"a receiver-side stall",
         {{B + 2048, 5 * S, 2048, false, true, 5 * S - 2048},
          {B + 3072, 5 * S, 3072, false, true, 5 * S - 1024},
          {B + 4096, 5 * S, 4096, false, true, 5 * S}}},
        // A stall of 0.3 s and the burst that drains it at twice the rate:
        // the packet within the tolerance again ends the hold, every packet
        // keeps the sender's clock.
        {"a stall and its burst",
         {{B + 2048, 2048 + T3, 2048, false, true},
          {B + 3072, 2048 + T3 + 512, 3072, false, true},
          {B + 4096, 2048 + T3 + 1024, 4096, false, true},
          {B + 5120, 2048 + T3 + 1536, 5120, false, true},
          {B + 6144, 2048 + T3 + 2048, 6144, false, true},
          {B + 7168, 2048 + T3 + 2560, 7168},
          {B + 8192, 2048 + T3 + 3072, 8192}}},
        // A pause of both clocks that hid a step back, then a second pause
        // of a second: a lateness is taken only from a window of steady
        // arrivals, so the packets before the gap keep their places; those
        // after it, late until the file ends, move on to the receiver's
        // clock.
        {"back after a pause, then a pause of a second",
         {{B - 10 * S, 5 * S, 2048, false, true},
          {B - 10 * S + 1024, 5 * S + 1024, 3072, false, true},
          {B - 10 * S + 1024 + S, 6 * S + 1024, 3072 + S, false, true, 6 * S + 1024},
          {B - 10 * S + 2048 + S, 6 * S + 2048, 4096 + S, false, true, 6 * S + 2048}}},
        // The same, the file ending inside the window.
        {"back after a pause, the file ends inside the window",
         {{B - 10 * S, 5 * S, 2048, false, true, 5 * S},
          {B - 10 * S + 1024, 5 * S + 1024, 3072, false, true, 5 * S + 1024},
          {B - 10 * S + 2048, 5 * S + 2048, 4096, false, true, 5 * S + 2048}}},
        // A step ahead just beyond the tolerance, which the jitter of its
        // packet's receipt hid: held, as a pause would be; the packet after
        // it shows the file would lie ahead of the receiver's clock, and when
        // the file ends both move back, the first one packet after the
        // newest.
        {"ahead by 260 ms, its packet received late, the file ends",
         {{B + 2048 + T26, 2900, 2048 + T26, false, true, 2048},
          {B + 3072 + T26, 2972, 3072 + T26, false, true, 3072}}},
        // Unknown receiver times: the receiver is taken to have come on by
        // at most a packet. Such a packet cannot tell whether it is late: it
        // is held until one that can does, and keeps its place when none
        // tells otherwise.
        {"no receiver time, in sequence", {{B + 2048, -1, 2048, false, true}, {B + 3072, 3072, 3072}}},
        {"no receiver time, ahead", {{B + 10 * S, -1, 2048, false, true}}},
        {"no receiver time, back", {{B - 10 * S, -1, 2048, false, true}, {B - 10 * S + 1024, -1, 3072, false, true}}},
        // Without its receiver time at a step hidden by a pause: the packets
        // after it tell, and it moves with them.
        {"no receiver time after a pause that hid a step back",
         {{B - 10 * S, -1, 2048, false, true, 5 * S - 1024},
          {B - 10 * S + 1024, 5 * S, 3072, false, true, 5 * S},
          {B - 10 * S + 2048, 5 * S + 1024, 4096, false, true, 5 * S + 1024}}},
        // A packet held as late, received with the packet after a break of
        // the sender's clock (here a pause of both clocks that hid a step
        // back): it was delayed on its way and keeps its place; the packets
        // from the break on move to the receiver's clock.
        {"delayed until after a pause that hid a step back",
         {{B + 2048, 5 * S, 2048, false, true},
          {B - 10 * S, 5 * S, 3072, false, true, 5 * S},
          {B - 10 * S + 1024, 5 * S + 1024, 4096, false, true, 5 * S + 1024}}},
    };
    for (const Case& c : cases) {
        RtpClock clock;
        clock.SetStream(kRate, 1024);
        uint16_t sequence = 0;
        EXPECT_EQ(clock.Advance((uint32_t)B, sequence++, Received(0)).place, 0);
        EXPECT_EQ(clock.Advance((uint32_t)B + 1024, sequence++, Received(1024)).place, 1024);
        // Where each packet is written: held ones once the clock decides.
        std::vector<int64_t> written(c.packets.size(), kAtItsPlace);
        std::vector<size_t> holding;
        auto release = [&](int64_t shift) {
            for (size_t h : holding)
                written[h] = c.packets[h].place + shift;
            holding.clear();
        };
        for (size_t i = 0; i < c.packets.size(); i++) {
            const Packet& p = c.packets[i];
            bool late = !p.late;
            const uint16_t number = p.late ? (uint16_t)(sequence - 1) : sequence++;
            const FilePlace placed =
                clock.Advance((uint32_t)p.rtp, number, p.receivedTicks < 0 ? 0 : Received(p.receivedTicks), &late);
            EXPECT_EQ(placed.place, p.place) << c.name << ": packet " << i;
            EXPECT_EQ(late, p.late) << c.name << ": packet " << i;
            EXPECT_EQ(placed.held, p.held) << c.name << ": packet " << i;
            if (placed.release)
                release(placed.shift);
            if (placed.held)
                holding.push_back(i);
            else
                written[i] = placed.place;
        }
        release(clock.EndHold().shift);
        for (size_t i = 0; i < c.packets.size(); i++) {
            const Packet& p = c.packets[i];
            EXPECT_EQ(written[i], p.at == kAtItsPlace ? p.place : p.at) << c.name << ": packet " << i << " written";
        }
    }
    // A re-base moves on by the stream's packet: AirTunes' 352 ticks until
    // the stream's format gives its own, then that one.
    RtpClock clock;
    EXPECT_EQ(clock.Advance((uint32_t)B, 0, Received(0)).place, 0);
    EXPECT_EQ(clock.Advance((uint32_t)(B - 10 * S), 1, Received(0)).place, RTP_CLOCK_DEFAULT_PACKET_TICKS);
    EXPECT_EQ(clock.Advance((uint32_t)(B - 20 * S), 2, Received(1000)).place, 2 * RTP_CLOCK_DEFAULT_PACKET_TICKS);
    clock.SetStream(48000, 480);  // AAC-ELD
    clock.Reset();
    EXPECT_EQ(clock.Advance((uint32_t)B, 0, Received(0)).place, 0);
    EXPECT_EQ(clock.Advance((uint32_t)(B - 10 * S), 1, Received(0)).place, 480);
    EXPECT_EQ(clock.ToMicroseconds(480), 10000);
}

// However long the receiver's clock stands still while late packets keep
// coming, a hold keeps at most FILE_CLOCK_HOLD_LIMIT of them: the next one
// ends it. Their lateness fell with every packet (a backlog handed over at
// one time), so they keep their places on the sender's clock.
TEST(RtpClock, AHoldKeepsAtMostItsLimit) {
    RtpClock clock;
    clock.SetStream(kRate, 1024);
    EXPECT_EQ(clock.Advance(0, 0, Received(0)).place, 0);
    const int64_t late = 60 * 44100;  // all received a minute late, at one time
    for (int64_t i = 1; i <= FILE_CLOCK_HOLD_LIMIT; i++) {
        const FilePlace placed = clock.Advance((uint32_t)(1024 * i), (uint16_t)i, Received(late));
        ASSERT_TRUE(placed.held) << i;
        ASSERT_FALSE(placed.release) << i;
    }
    const int64_t next = FILE_CLOCK_HOLD_LIMIT + 1;
    const FilePlace placed = clock.Advance((uint32_t)(1024 * next), (uint16_t)next, Received(late));
    EXPECT_FALSE(placed.held);
    EXPECT_TRUE(placed.release);
    EXPECT_EQ(placed.shift, 0);
    EXPECT_EQ(placed.place, 1024 * next);
    EXPECT_EQ(clock.EndHold().shift, 0);
}

// A pause of both clocks, the receiver's longer than the sender's: the leap
// of the sender's times may hide a forward step, so the packets from it on
// are held until a window of the receiver's clock shows it regular again.
// When their lateness lies within the band (50 ms) they keep their places on
// the sender's clock; beyond it (150 ms) they move on by it.
TEST(RtpClock, APauseIsHeldUntilTheReceiverIsRegularAgain) {
    for (int64_t longer : {2205, 6615}) {
        RtpClock clock;
        clock.SetStream(kRate, 1024);
        EXPECT_EQ(clock.Advance(0, 0, Received(0)).place, 0);
        const int64_t pause = 3 * 44100;
        int64_t held = 0;
        FilePlace placed;
        int64_t ticks = 0;
        for (int64_t i = 1; i < 200; i++) {
            ticks = 1024 * i + pause;
            placed = clock.Advance((uint32_t)ticks, (uint16_t)i, Received(ticks + longer));
            if (!placed.held)
                break;
            held++;
        }
        const int64_t shift = longer > (int64_t)FILE_CLOCK_BAND_US * 44100 / 1000000 ? longer : 0;
        EXPECT_NEAR((double)(held * 1024), 44100, 1024) << longer;
        EXPECT_TRUE(placed.release) << longer;
        EXPECT_EQ(placed.shift, shift) << longer;
        EXPECT_EQ(placed.place, ticks + shift) << longer;
    }
}

TEST(RtpClock, AnHourOfPacketsEndsWithinAMillisecond) {
    RtpClock clock;
    const uint32_t first = 3000000000u;  // wraps during the hour
    const int64_t packets = 3600LL * 44100 / 352;
    int64_t ticks = 0;
    for (int64_t i = 0; i <= packets; i++)
        ticks = clock.Advance(first + (uint32_t)(i * 352), (uint16_t)i, Received(i * 352)).place;
    int64_t us = RtpClock::TicksToMicroseconds(ticks, 44100);
    double trueUs = (double)packets * 352 * 1000000.0 / 44100;
    EXPECT_NEAR((double)us, trueUs, 1000.0);
}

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
    EXPECT_EQ(clock.Advance(1000, 0, Received(0)), 0);
    EXPECT_EQ(clock.Advance(1352, 1, Received(352)), 352);
    EXPECT_EQ(clock.Advance(1704, 2, Received(704)), 704);
    // The total is converted at once: 704 ticks are 15963 us, not 2 x 7981.
    EXPECT_EQ(RtpClock::TicksToMicroseconds(352, 44100), 7981);
    EXPECT_EQ(RtpClock::TicksToMicroseconds(704, 44100), 15963);
    EXPECT_EQ(RtpClock::TicksToMicroseconds(704, 0), 0);
}

TEST(RtpClock, LatePacketsShiftNothingAndTimestampsMayWrap) {
    RtpClock clock;
    bool late = true;
    EXPECT_EQ(clock.Advance(0xFFFFFF00u, 0xFFFE, Received(0), &late), 0);
    EXPECT_FALSE(late);
    EXPECT_EQ(clock.Advance(0xFFFFFF00u + 352, 0xFFFF, Received(352)), 352);
    EXPECT_EQ(clock.Advance(0xFFFFFF00u + 1056, 1, Received(1056)), 1056);       // both wrapped past zero
    EXPECT_EQ(clock.Advance(0xFFFFFF00u + 704, 0, Received(1056), &late), 704);  // late: its own place
    EXPECT_TRUE(late);
    EXPECT_EQ(clock.Advance(0xFFFFFF00u + 1408, 2, Received(1408), &late), 1408);  // later packets keep theirs
    EXPECT_FALSE(late);
    EXPECT_EQ(clock.Advance(0xFFFFFF00u + 1408, 2, Received(1408), &late), 1408);  // the same packet again
    EXPECT_TRUE(late);
    clock.Reset();
    EXPECT_FALSE(RtpClockTestAccess::Started(clock));
    EXPECT_EQ(clock.Advance(0, 7, Received(0)), 0);  // a first timestamp of 0 is a timestamp like any other
    EXPECT_EQ(clock.Advance(352, 8, Received(352)), 352);
}

// After two packets 1024 ticks (one packet of the stream) apart on both
// clocks, the packets of each row: a packet in sequence whose timestamp steps
// back, or ahead of the receiver's clock by more than the tolerance, is
// re-based one packet after the newest; a late packet (an earlier sequence
// number) lies at its own place; anything else keeps the sender's clock.
// Lateness beyond the tolerance that lasts a window moves the file on to the
// receiver's clock.
TEST(RtpClock, StepsOfTheSendersClockAreReBased) {
    struct Packet {
        int64_t rtp;            // taken modulo 2^32
        int64_t receivedTicks;  // the owner's time, in ticks after the first packet; -1: not known
        int64_t place;
        bool late = false;  // sent with an earlier sequence number than the newest
    };
    const int64_t B = 100000;  // the first packet's timestamp
    const int64_t S = 44100;   // a second
    const int64_t F = S / 5;   // 200 ms, below the tolerance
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
        // Below the tolerance a step is kept, and the next one that would
        // take the file further ahead is re-based: they never add up.
        {"ahead by 200 ms, twice", {{B + 2048 + F, 2048, 2048 + F}, {B + 3072 + 2 * F, 3072, 3072 + F}}},
        // Packets that arrive late together: the receiver's clock stalled.
        {"a receiver-side stall", {{B + 2048, 5 * S, 2048}, {B + 3072, 5 * S, 3072}, {B + 4096, 5 * S, 4096}}},
        // A pause of both clocks that hid a step back: lasting once all
        // packets of a window came late, then the file moves on to the
        // receiver's clock.
        {"back after a pause, lasting a window",
         {{B - 10 * S, 5 * S, 2048},
          {B - 10 * S + 1024, 5 * S + 1024, 3072},
          {B - 10 * S + 1024 + S, 6 * S + 1024, 6 * S + 1024},
          {B - 10 * S + 2048 + S, 6 * S + 2048, 6 * S + 2048}}},
        // Unknown receiver times: the receiver is taken to have come on by
        // at most a packet.
        {"no receiver time, in sequence", {{B + 2048, -1, 2048}, {B + 3072, 3072, 3072}}},
        {"no receiver time, ahead", {{B + 10 * S, -1, 2048}}},
        {"no receiver time, back", {{B - 10 * S, -1, 2048}, {B - 10 * S + 1024, -1, 3072}}},
    };
    for (const Case& c : cases) {
        RtpClock clock;
        clock.SetStream(kRate, 1024);
        uint16_t sequence = 0;
        EXPECT_EQ(clock.Advance((uint32_t)B, sequence++, Received(0)), 0);
        EXPECT_EQ(clock.Advance((uint32_t)B + 1024, sequence++, Received(1024)), 1024);
        for (size_t i = 0; i < c.packets.size(); i++) {
            const Packet& p = c.packets[i];
            bool late = !p.late;
            const uint16_t number = p.late ? (uint16_t)(sequence - 1) : sequence++;
            EXPECT_EQ(
                clock.Advance((uint32_t)p.rtp, number, p.receivedTicks < 0 ? 0 : Received(p.receivedTicks), &late),
                p.place)
                << c.name << ": packet " << i;
            EXPECT_EQ(late, p.late) << c.name << ": packet " << i;
        }
    }
    // A re-base moves on by the stream's packet: AirTunes' 352 ticks until
    // the stream's format gives its own, then that one.
    RtpClock clock;
    EXPECT_EQ(clock.Advance((uint32_t)B, 0, Received(0)), 0);
    EXPECT_EQ(clock.Advance((uint32_t)(B - 10 * S), 1, Received(0)), RTP_CLOCK_DEFAULT_PACKET_TICKS);
    EXPECT_EQ(clock.Advance((uint32_t)(B - 20 * S), 2, Received(1000)), 2 * RTP_CLOCK_DEFAULT_PACKET_TICKS);
    clock.SetStream(48000, 480);  // AAC-ELD
    clock.Reset();
    EXPECT_EQ(clock.Advance((uint32_t)B, 0, Received(0)), 0);
    EXPECT_EQ(clock.Advance((uint32_t)(B - 10 * S), 1, Received(0)), 480);
    EXPECT_EQ(clock.ToMicroseconds(480), 10000);
}

TEST(RtpClock, AnHourOfPacketsEndsWithinAMillisecond) {
    RtpClock clock;
    const uint32_t first = 3000000000u;  // wraps during the hour
    const int64_t packets = 3600LL * 44100 / 352;
    int64_t ticks = 0;
    for (int64_t i = 0; i <= packets; i++)
        ticks = clock.Advance(first + (uint32_t)(i * 352), (uint16_t)i, Received(i * 352));
    int64_t us = RtpClock::TicksToMicroseconds(ticks, 44100);
    double trueUs = (double)packets * 352 * 1000000.0 / 44100;
    EXPECT_NEAR((double)us, trueUs, 1000.0);
}

// Packet positions on the RTP clock: no drift over an hour, wrapping
// timestamps, late packets that shift nothing, and steps of the sender's
// clock re-based against the receiver's.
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
    EXPECT_EQ(clock.Advance(1000, Received(0), kRate), 0);
    EXPECT_EQ(clock.Advance(1352, Received(352), kRate), 352);
    EXPECT_EQ(clock.Advance(1704, Received(704), kRate), 704);
    // The total is converted at once: 704 ticks are 15963 us, not 2 x 7981.
    EXPECT_EQ(RtpClock::TicksToMicroseconds(352, 44100), 7981);
    EXPECT_EQ(RtpClock::TicksToMicroseconds(704, 44100), 15963);
    EXPECT_EQ(RtpClock::TicksToMicroseconds(704, 0), 0);
}

TEST(RtpClock, LatePacketsShiftNothingAndTimestampsMayWrap) {
    RtpClock clock;
    EXPECT_EQ(clock.Advance(0xFFFFFF00u, Received(0), kRate), 0);
    EXPECT_EQ(clock.Advance(0xFFFFFF00u + 352, Received(352), kRate), 352);
    EXPECT_EQ(clock.Advance(0xFFFFFF00u + 1056, Received(1056), kRate), 1056);  // wrapped past zero
    EXPECT_EQ(clock.Advance(0xFFFFFF00u + 704, Received(1056), kRate), 704);    // late: its own place
    EXPECT_EQ(clock.Advance(0xFFFFFF00u + 1408, Received(1408), kRate), 1408);  // later packets keep theirs
    clock.Reset();
    EXPECT_FALSE(RtpClockTestAccess::Started(clock));
    EXPECT_EQ(clock.Advance(0, Received(0), kRate), 0);  // a first timestamp of 0 is a timestamp like any other
    EXPECT_EQ(clock.Advance(352, Received(352), kRate), 352);
}

// After two packets 1024 ticks (one packet) apart on both clocks, the
// packets of each row: a step of the sender's clock more than a second
// beyond the receiver's, either way, is re-based after the newest packet by
// the receiver's step or one packet, whichever is larger; anything else
// keeps the sender's clock.
TEST(RtpClock, StepsOfTheSendersClockAreReBased) {
    struct Packet {
        int64_t rtp;            // taken modulo 2^32
        int64_t receivedTicks;  // the owner's time, in ticks after the first packet; -1: not known
        int64_t place;
    };
    const int64_t B = 100000;  // the first packet's timestamp
    const int64_t S = 44100;   // a second
    struct Case {
        const char* name;
        std::vector<Packet> packets;
    } cases[] = {
        {"in order", {{B + 2048, 2048, 2048}, {B + 3072, 3072, 3072}}},
        {"late by a second", {{B + 1024 - S, 2048, 1024 - S}, {B + 2048, 2048, 2048}}},
        {"back by more than a second", {{B + 1024 - S - 1, 2048, 2048}, {B + 2048 - S - 1, 3072, 3072}}},
        {"back across the wrap", {{0xFFFFFF00u, 2048, 2048}, {0xFFFFFF00u + 1024, 3072, 3072}}},
        {"ahead by ten seconds", {{B + 10 * S, 2048, 2048}, {B + 10 * S + 1024, 3072, 3072}}},
        {"ahead by a second more than the receiver", {{B + 2048 + S, 2048, 2048 + S}}},
        {"ahead further than the receiver", {{B + 2048 + S + 1, 2048, 2048}}},
        // Packets that arrive late together: the receiver's clock stalled.
        {"a receiver-side stall", {{B + 2048, 5 * S, 2048}, {B + 3072, 5 * S, 3072}, {B + 4096, 5 * S, 4096}}},
        {"back after a stall: placed by the receiver's step",
         {{B - 10 * S, 5 * S, 5 * S}, {B - 10 * S + 1024, 5 * S + 1024, 5 * S + 1024}}},
        // Unknown receiver times follow the sender: only a step back re-bases.
        {"no receiver time, ahead", {{B + 10 * S, -1, 10 * S}}},
        {"no receiver time, back", {{B - 10 * S, -1, 2048}, {B - 10 * S + 1024, -1, 3072}}},
    };
    for (const Case& c : cases) {
        RtpClock clock;
        EXPECT_EQ(clock.Advance((uint32_t)B, Received(0), kRate), 0);
        EXPECT_EQ(clock.Advance((uint32_t)B + 1024, Received(1024), kRate), 1024);
        for (size_t i = 0; i < c.packets.size(); i++) {
            const Packet& p = c.packets[i];
            EXPECT_EQ(clock.Advance((uint32_t)p.rtp, p.receivedTicks < 0 ? 0 : Received(p.receivedTicks), kRate),
                      p.place)
                << c.name << ": packet " << i;
        }
    }
    // Before the stream has shown a packet's length, a re-base moves on by
    // the receiver's step or AirTunes' 352 ticks.
    RtpClock clock;
    EXPECT_EQ(clock.Advance((uint32_t)B, Received(0), kRate), 0);
    EXPECT_EQ(clock.Advance((uint32_t)(B - 10 * S), Received(0), kRate), RTP_CLOCK_DEFAULT_PACKET_TICKS);
    EXPECT_EQ(clock.Advance((uint32_t)(B - 20 * S), Received(1000), kRate), RTP_CLOCK_DEFAULT_PACKET_TICKS + 1000);
}

TEST(RtpClock, AnHourOfPacketsEndsWithinAMillisecond) {
    RtpClock clock;
    const uint32_t first = 3000000000u;  // wraps during the hour
    const int64_t packets = 3600LL * 44100 / 352;
    int64_t ticks = 0;
    for (int64_t i = 0; i <= packets; i++)
        ticks = clock.Advance(first + (uint32_t)(i * 352), Received(i * 352), kRate);
    int64_t us = RtpClock::TicksToMicroseconds(ticks, 44100);
    double trueUs = (double)packets * 352 * 1000000.0 / 44100;
    EXPECT_NEAR((double)us, trueUs, 1000.0);
}

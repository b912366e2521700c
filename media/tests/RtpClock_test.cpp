// Packet positions on the RTP clock: no drift over an hour, wrapping
// timestamps, late packets that shift nothing.
#include "media/RtpClock.h"

#include <gtest/gtest.h>

struct RtpClockTestAccess {
    static bool Started(const RtpClock& clock) { return clock.started; }
};

TEST(RtpClock, StepsFromTheFirstPacket) {
    RtpClock clock;
    EXPECT_EQ(clock.Advance(1000), 0);
    EXPECT_EQ(clock.Advance(1352), 352);
    EXPECT_EQ(clock.Advance(1704), 704);
    // The total is converted at once: 704 ticks are 15963 us, not 2 x 7981.
    EXPECT_EQ(RtpClock::TicksToMicroseconds(352, 44100), 7981);
    EXPECT_EQ(RtpClock::TicksToMicroseconds(704, 44100), 15963);
    EXPECT_EQ(RtpClock::TicksToMicroseconds(704, 0), 0);
}

TEST(RtpClock, LatePacketsShiftNothingAndTimestampsMayWrap) {
    RtpClock clock;
    EXPECT_EQ(clock.Advance(0xFFFFFF00u), 0);
    EXPECT_EQ(clock.Advance(0xFFFFFF00u + 352), 352);
    EXPECT_EQ(clock.Advance(0xFFFFFF00u + 1056), 1056);  // wrapped past zero
    EXPECT_EQ(clock.Advance(0xFFFFFF00u + 704), 704);    // late: its own place, before the newest
    EXPECT_EQ(clock.Advance(0xFFFFFF00u + 1408), 1408);  // later packets keep theirs
    clock.Reset();
    EXPECT_FALSE(RtpClockTestAccess::Started(clock));
    EXPECT_EQ(clock.Advance(0), 0);  // a first timestamp of 0 is a timestamp like any other
    EXPECT_EQ(clock.Advance(352), 352);
}

// Further behind than the late limit is a re-base: the packet takes the
// newest place and the clock goes on from it.
TEST(RtpClock, APacketTooFarBehindReBasesTheClock) {
    RtpClock clock;
    EXPECT_EQ(clock.Advance(100000, 44100), 0);
    EXPECT_EQ(clock.Advance(101024, 44100), 1024);
    EXPECT_EQ(clock.Advance(101024 - 44100, 44100), 1024 - 44100);  // a second late: still late
    EXPECT_EQ(clock.Advance(101024 - 44101, 44100), 1024);          // further: re-based
    EXPECT_EQ(clock.Advance(101024 - 44101 + 1024, 44100), 2048);
    EXPECT_EQ(clock.Advance(0xFFFFFF00u, 44100), 2048);  // re-based across the wrap
    EXPECT_EQ(clock.Advance(0x00000100u, 44100), 2560);
}

TEST(RtpClock, AnHourOfPacketsEndsWithinAMillisecond) {
    RtpClock clock;
    const uint32_t first = 3000000000u;  // wraps during the hour
    const int64_t packets = 3600LL * 44100 / 352;
    int64_t ticks = 0;
    for (int64_t i = 0; i <= packets; i++)
        ticks = clock.Advance(first + (uint32_t)(i * 352));
    int64_t us = RtpClock::TicksToMicroseconds(ticks, 44100);
    double trueUs = (double)packets * 352 * 1000000.0 / 44100;
    EXPECT_NEAR((double)us, trueUs, 1000.0);
}

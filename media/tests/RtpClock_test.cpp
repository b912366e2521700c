// Packet positions on the RTP clock: no drift over an hour, wrapping
// timestamps, late packets that shift nothing, steps of the sender's clock
// re-based against the receiver's, and new sessions found by the sequence
// numbers alone, whose packets are all kept.
#include "tests/support/SeededRuns.h"
#include "media/RtpClock.h"

#include <gtest/gtest.h>
#include <math.h>
#include <stdint.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "media/HeldUnits.h"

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
        int behind = 0;            // a late packet's number: this many behind the newest's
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
        // Its number lies where its timestamp does: 43 packets back.
        {"late by a second", {{B + 1024 - S, 2048, 1024 - S, true, false, kAtItsPlace, 43}, {B + 2048, 2048, 2048}}},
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
            const uint16_t number = p.late ? (uint16_t)(sequence - 1 - p.behind) : sequence++;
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

// Sessions found by the sequence numbers alone: packets on probation while a
// possible new session waits, late and resent packets, and new sessions
// whose numbers lie a little behind the newest. The clock is driven as the
// audio saver drives it (RtpClock and HeldUnits), and every stream checked:
// every packet the saver accepted is written once, in the stream's order,
// each after the one before; nothing else is written; a packet sent again
// is never accepted, and one sent once is left out only when a later one
// was accepted before it came.
namespace {

// One packet handed to the clock.
struct Given {
    int64_t unit;  // its place in the order the sender sent the stream's packets
    uint16_t sequence;
    uint32_t timestamp;
    uint64_t receivedUs;
    bool again = false;       // a copy of a packet sent before
    bool newSession = false;  // the stream is set up again before it
};

// What a stream gave: for each packet whether it was accepted, and what was
// written (the packet, by its index among those given, and its place).
struct Saved {
    std::vector<bool> accepted;
    struct Written {
        size_t given;
        int64_t place;
    };
    std::vector<Written> written;
};

// Hands the packets to the clock and the held packets as
// ZDStreamAudioSave::NewSession, WritePlaced and CloseOutput do; the stream
// ends after the first `end` packets.
Saved Save(const std::vector<Given>& given, int64_t packetTicks, size_t end = SIZE_MAX) {
    Saved saved;
    HeldUnits held([&](const uint8_t* data, int size, int64_t place) {
        size_t index = 0;
        for (int i = 0; i < 8 && i < size; i++)
            index |= (size_t)data[i] << (8 * i);
        saved.written.push_back({index, place});
        return 0;
    });
    RtpClock clock;
    clock.SetStream(kRate, packetTicks);
    for (size_t i = 0; i < given.size() && i < end; i++) {
        const Given& g = given[i];
        uint8_t bytes[8];
        for (int b = 0; b < 8; b++)
            bytes[b] = (uint8_t)(i >> (8 * b));
        if (g.newSession)
            held.TakeAside(clock.NewSession());
        const RtpPlace placed = clock.Advance(g.timestamp, g.sequence, g.receivedUs);
        saved.accepted.push_back(held.TakePacket(bytes, 8, placed) == 0);
    }
    const RtpEnd ended = clock.EndHold();
    held.Release(ended.shift);
    held.TakeAside(ended.taken);
    return saved;
}

// The first property the saved stream breaks; empty when none.
std::string Check(const std::vector<Given>& given, const Saved& saved) {
    std::ostringstream failure;
    std::vector<int> times(saved.accepted.size(), 0);
    for (size_t w = 0; w < saved.written.size(); w++) {
        const Saved::Written& written = saved.written[w];
        if (written.given >= saved.accepted.size() || !saved.accepted[written.given]) {
            failure << "packet " << written.given << " written, not accepted; ";
            break;
        }
        times[written.given]++;
        if (w > 0) {
            const Saved::Written& before = saved.written[w - 1];
            if (given[written.given].unit <= given[before.given].unit) {
                failure << "unit " << given[written.given].unit << " written after unit " << given[before.given].unit
                        << "; ";
                break;
            }
            if (written.place <= before.place) {
                failure << "unit " << given[written.given].unit << " written at " << written.place << ", not after "
                        << before.place << "; ";
                break;
            }
        }
    }
    int64_t newestAccepted = INT64_MIN;
    for (size_t i = 0; i < saved.accepted.size(); i++) {
        const Given& g = given[i];
        if (saved.accepted[i] && times[i] != 1)
            failure << "packet " << i << " (unit " << g.unit << ") accepted, written " << times[i] << " times; ";
        if (saved.accepted[i] && g.again)
            failure << "packet " << i << " (unit " << g.unit << ") sent again accepted; ";
        if (!saved.accepted[i] && !g.again && g.unit > newestAccepted)
            failure << "packet " << i << " (unit " << g.unit << ") left out, none later accepted before it; ";
        if (saved.accepted[i])
            newestAccepted = std::max(newestAccepted, g.unit);
        if (failure.tellp() > 400)
            break;
    }
    return failure.str();
}

}  // namespace

namespace {

// Streams written as text: "o3" is packet 3 of the old session (numbers from
// 1000, timestamps from 50000), "o0-9" its packets 0 to 9, "a5" a copy of
// its packet 5 sent again; "n2" packet 2 of a new session (numbers from the
// row's, timestamps from 9000000), "m0" packet 0 of a third one (numbers
// from 20000, timestamps from 7000000); "S": the old session's timestamps
// step 10 s ahead from the next of its packets on; "R": the stream is set
// up again before the next packet; "E": the stream ends here. Packets come
// a packet's length apart on the receiver's clock.
struct TextStream {
    std::vector<Given> given;
    size_t end = SIZE_MAX;
};

TextStream MakeStream(const std::string& text, uint16_t newFirst, int64_t ticks) {
    TextStream stream;
    std::istringstream tokens(text);
    std::string token;
    int64_t step = 0;
    std::vector<Given> old;
    bool setUp = false;
    while (tokens >> token) {
        const char kind = token[0];
        if (kind == 'S') {
            step += 10 * (int64_t)kRate;
            continue;
        }
        if (kind == 'R') {
            setUp = true;
            continue;
        }
        if (kind == 'E') {
            stream.end = stream.given.size();
            continue;
        }
        const size_t dash = token.find('-');
        const int first = std::stoi(token.substr(1, dash == std::string::npos ? std::string::npos : dash - 1));
        const int last = dash == std::string::npos ? first : std::stoi(token.substr(dash + 1));
        for (int i = first; i <= last; i++) {
            Given g{};
            if (kind == 'a') {
                g = old.at((size_t)i);
                g.again = true;
            } else if (kind == 'o') {
                g = {i, (uint16_t)(1000 + i), (uint32_t)(50000 + ticks * i + step), 0};
                if (old.size() <= (size_t)i)
                    old.resize((size_t)i + 1);
                old[(size_t)i] = g;
            } else if (kind == 'n') {
                g = {1000 + i, (uint16_t)(newFirst + i), (uint32_t)(9000000 + ticks * i), 0};
            } else {
                g = {2000 + i, (uint16_t)(20000 + i), (uint32_t)(7000000 + ticks * i), 0};
            }
            g.newSession = setUp;
            setUp = false;
            g.receivedUs = Received((int64_t)stream.given.size() * ticks);
            stream.given.push_back(g);
        }
    }
    return stream;
}

// The units of a stream's text, in the order the text names them.
std::vector<int64_t> Units(const std::string& text) {
    std::vector<int64_t> units;
    for (const Given& g : MakeStream(text, 0, 352).given)
        units.push_back(g.unit);
    return units;
}

}  // namespace

// A new session found by its numbers alone (no new set-up of the stream),
// and packets that only their timestamps tell from one: every packet
// accepted is written, in order, and the rows' units are written as listed.
TEST(RtpClock, SessionsFoundByTheirNumbersKeepEveryPacket) {
    struct Row {
        const char* name;
        uint16_t newFirst;  // the new session's first number
        const char* given;
        const char* written;
    } rows[] = {
        {"its first two packets reordered", 40000, "o0-9 n1 n0 n2-5", "o0-9 n0-5"},
        {"its first three packets out of order", 40000, "o0-9 n2 n0 n1 n3-5", "o0-9 n0-5"},
        {"the old session's newest after its first packet", 40000, "o0-8 n0 o9 n1-5", "o0-9 n0-5"},
        {"a packet of the old session sent again after its first", 40000, "o0-9 n0 a6 n1-5", "o0-9 n0-5"},
        {"its numbers starting at the newest's", 1009, "o0-9 n0-5", "o0-9 n0-5"},
        {"its numbers starting 1 behind the newest", 1008, "o0-9 n0-5", "o0-9 n0-5"},
        {"its numbers starting 50 behind the newest", 959, "o0-9 n0-59", "o0-9 n0-59"},
        {"its numbers starting 99 behind the newest", 910, "o0-9 n0-119", "o0-9 n0-119"},
        {"1 behind, its first two reordered", 1008, "o0-9 n1 n0 n2-5", "o0-9 n0-5"},
        // The first packet comes after two later ones: late, as in any session.
        {"1 behind, its second and third before its first", 1008, "o0-9 n1 n2 n0 n3-5", "o0-9 n1-5"},
        {"50 behind, the old session's newest after its first two", 959, "o0-8 n0 n1 o9 n2-5", "o0-8 n0-5"},
        // More than the probation keeps: the first is written at once.
        {"every other one of its first packets lost", 40000, "o0-9 n0 n2 n4 n6 n8 n10 n12 n14 n16 n17 n18",
         "o0-9 n0 n2 n4 n6 n8 n10 n12 n14 n16 n17 n18"},
        {"its first packet, then the stream ends", 40000, "o0-9 n0 E n1-5", "o0-9 n0"},
        {"its first packet and the one two on, then the stream ends", 40000, "o0-9 n0 n2 E n3", "o0-9 n0 n2"},
        {"its first packet, then the stream set up again", 40000, "o0-9 n0 R m0-3", "o0-9 n0 m0-3"},
        // No new session: packets the timestamps tell as sent again or late.
        {"a burst of packets sent again 150 behind, in order", 0, "o0-299 a150-169 o300-305", "o0-305"},
        {"the same across a step of the sender's clock", 0, "o0-99 S o100-199 a40-60 o200-205", "o0-205"},
        {"a packet a few behind that had not come", 0, "o0-6 o8 o9 o7 o10-12", "o0-6 o8-12"},
    };
    for (const Row& row : rows) {
        for (int64_t ticks : {352, 1024}) {
            const TextStream stream = MakeStream(row.given, row.newFirst, ticks);
            const Saved saved = Save(stream.given, ticks, stream.end);
            EXPECT_EQ(Check(stream.given, saved), "") << row.name << ", " << ticks << " ticks";
            std::vector<int64_t> written;
            for (const Saved::Written& w : saved.written)
                written.push_back(stream.given[w.given].unit);
            EXPECT_EQ(written, Units(row.written)) << row.name << ", " << ticks << " ticks";
        }
    }
}

namespace {

using seededruns::Random;

// A random stream as senders and networks make it: sessions of regular
// packets with arrival jitter, steps of the sender's clock, losses short and
// long, packets that come late or are sent again one at a time or in a run
// far behind, and new sessions with the stream set up again or not, their
// numbers far from the old session's or a little behind its newest, their
// first packets reordered or mixed with late packets of the old session.
struct RandomStream {
    int64_t ticks;
    std::vector<Given> given;
    size_t end = SIZE_MAX;
    std::string events;
};

RandomStream MakeRandomStream(uint32_t seed) {
    Random random(seed);
    RandomStream stream;
    stream.ticks = random.Chance(0.5) ? 352 : 1024;
    std::ostringstream events;
    events << stream.ticks << " ticks";
    const double unitUs = (double)stream.ticks * 1e6 / kRate;
    uint16_t sequence = (uint16_t)random.Next();
    uint32_t timestamp = random.Next();
    int64_t unit = 0;
    double atUs = 0;          // the sender's time of the next packet, on the receiver's clock
    std::vector<Given> sent;  // the current session's packets, in the order sent
    auto send = [&]() {
        Given g{unit++, sequence++, timestamp, 0};
        timestamp += (uint32_t)stream.ticks;
        g.receivedUs = R0 + (uint64_t)llround(atUs + (double)random.Between(0, 20000));
        atUs += unitUs;
        sent.push_back(g);
        return g;
    };
    auto give = [&](const Given& g) { stream.given.push_back(g); };
    const int units = random.Between(300, 1500);
    for (int i = 0; i < 20; i++)
        give(send());
    while (unit < units) {
        const int kind = random.Between(0, 7);
        if (kind <= 1) {
            // A new session: set up again, or found by its numbers alone.
            const bool setUp = random.Chance(0.3);
            const Given oldNewest = sent.back();
            const uint16_t newestNumber = oldNewest.sequence;
            const int behind = random.Chance(0.5) ? random.Between(0, 99) : -1;
            const uint16_t first = behind >= 0
                                       ? (uint16_t)(newestNumber - behind)
                                       : (uint16_t)(newestNumber + RTP_CLOCK_DROPOUT +
                                                    random.Next() % (0x10000 - RTP_CLOCK_DROPOUT - RTP_CLOCK_MISORDER));
            const std::vector<Given> old = sent;
            sent.clear();
            sequence = first;
            timestamp = random.Next();
            atUs += random.Between(0, 2000000);
            std::vector<Given> head;
            const int count = random.Between(1, 4);
            for (int k = 0; k < count; k++)
                head.push_back(send());
            events << "; new session at unit " << head[0].unit << (setUp ? " (set up again)" : "");
            if (behind >= 0)
                events << ", " << behind << " behind";
            if (setUp) {
                head[0].newSession = true;
            } else {
                // Reordered, and mixed with a late packet of the old
                // session: its newest held back, or one sent again. The
                // first of the new session to come lies outside the old
                // session's window (inside it, nothing tells it from the
                // old session's next).
                std::vector<Given> order = head;
                for (size_t k = order.size(); k > 1; k--)
                    std::swap(order[k - 1], order[random.Next() % k]);
                int late = random.Between(0, 2);
                if (late == 1 &&
                    (old.size() < 2 || stream.given.back().unit != oldNewest.unit || stream.given.back().again))
                    late = 0;
                // The newest number of the old session that came.
                uint16_t comeBefore = newestNumber;
                if (late == 1) {
                    stream.given.pop_back();  // the old session's newest, held back
                    comeBefore = old[old.size() - 2].sequence;
                    order.insert(order.begin() + 1 + random.Next() % order.size(), oldNewest);
                    events << ", the old session's newest after it";
                } else if (late == 2) {
                    Given again = old[old.size() - 1 - random.Next() % std::min<size_t>(40, old.size())];
                    again.again = true;
                    order.insert(order.begin() + random.Next() % (order.size() + 1), again);
                    events << ", a packet of the old session sent again among its first";
                }
                size_t lead = 0;
                while (order[lead].again || order[lead].unit < head[0].unit)
                    lead++;
                const uint16_t ahead = (uint16_t)(order[lead].sequence - comeBefore);
                if (ahead != 0 && ahead < RTP_CLOCK_DROPOUT) {
                    std::stable_sort(order.begin(), order.end(),
                                     [&](const Given& a, const Given& b) { return a.unit < b.unit; });
                    if (late == 1) {
                        // The old session's newest back in its place.
                        order.erase(std::find_if(order.begin(), order.end(),
                                                 [&](const Given& g) { return g.unit == oldNewest.unit; }));
                        stream.given.push_back(oldNewest);
                    }
                }
                head = order;
            }
            for (const Given& g : head)
                give(g);
            if (random.Chance(0.05)) {
                stream.end = stream.given.size();
                events << ", the stream ends";
                break;
            }
        } else if (kind == 2 && sent.size() > 150) {
            // A run of packets sent again, far behind, in order.
            const size_t behind = (size_t)random.Between(101, (int)std::min<size_t>(500, sent.size() - 30));
            const size_t count = (size_t)random.Between(5, 30);
            events << "; " << count << " packets sent again " << behind << " behind at unit " << unit;
            for (size_t k = 0; k < count; k++) {
                Given again = sent[sent.size() - behind + k];
                again.again = true;
                give(again);
            }
        } else if (kind == 3) {
            // The sender's clock steps.
            const int64_t step = (random.Chance(0.5) ? 1 : -1) * random.Between(2205, 20 * 44100);
            timestamp += (uint32_t)step;
            events << "; a step of " << step << " ticks at unit " << unit;
        } else if (kind == 4) {
            // Lost packets, a few or more than the window.
            const int lost = random.Chance(0.1) ? random.Between(RTP_CLOCK_DROPOUT, 40000) : random.Between(1, 50);
            sequence = (uint16_t)(sequence + lost);
            timestamp += (uint32_t)(lost * stream.ticks);
            atUs += lost * unitUs;
            events << "; " << lost << " lost at unit " << unit;
        } else if (kind == 5) {
            // A packet that comes after one to three later ones.
            const Given late = send();
            const int later = random.Between(1, 3);
            for (int k = 0; k < later; k++)
                give(send());
            give(late);
        }
        const int regular = random.Between(20, 150);
        for (int k = 0; k < regular; k++) {
            give(send());
            // A packet sent again, up to 60 behind.
            if (sent.size() > 2 && random.Chance(0.02)) {
                Given again = sent[sent.size() - 1 - random.Next() % std::min<size_t>(60, sent.size() - 1)];
                again.again = true;
                give(again);
            }
        }
    }
    stream.events = events.str();
    return stream;
}

}  // namespace

// Thousands of seeded streams; a failure names its seed and its events.
TEST(RtpClock, SeededStreamsKeepEveryAcceptedPacket) {
    seededruns::ForEachSeed(2000, [](uint32_t seed) {
        const RandomStream stream = MakeRandomStream(seed);
        const std::string failure = Check(stream.given, Save(stream.given, stream.ticks, stream.end));
        return seededruns::Failure(failure, stream.events);
    });
}

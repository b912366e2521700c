// The recording clock under receivers as real networks make them: arrival
// jitter, stalls whose backlog comes in a burst faster than the stream, late
// starts, pauses of both clocks that hide a step of the sender's, sender
// steps of any size inside and outside stalls, a sender's clock that drifts,
// new RTP sessions and jumps of the sequence number, wrapping timestamps,
// repeated and reordered packets, units without receiver times, 30 and 60
// fps, and recordings that stop while units are held or a packet is set
// aside, or whose stream is set up again then. The pictures' and packets'
// clocks are driven as the stream savers drive them (MirrorClock or RtpClock,
// and HeldUnits), and
// every run is checked: every unit in sequence written once, in order, times
// never back, nothing past the described span by more than the margin, and,
// from a few seconds after each disturbance, every unit within the margin of
// its capture on the receiver's clock; the described start never moves by
// more than 100 ms once settled. Pictures and sound of one recording are
// driven from one receiver schedule, each with its own jitter, and lie
// within 100 ms and a picture of each other once settled.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/SeededRuns.h"
#include "media/FileClock.h"
#include "media/HeldUnits.h"
#include "media/MirrorClock.h"
#include "media/RtpClock.h"

namespace {

// How far a unit may lie from its capture on the receiver's clock, and past
// the described span: the tolerance within which the clock follows the
// sender, plus the arrival jitter (below the drain threshold) by which the
// least delay seen may lie under a unit's.
const double kMarginUs = FILE_CLOCK_TOLERANCE_US + FILE_CLOCK_DRAIN_US;
// How long after a disturbance the units may still lie off the receiver's
// clock: the window a hold takes to decide, its look again a quarter window
// later, and the window the receiver's clock follows a late start for.
const double kSettleSeconds = 3.0;
const double kRtpRate = 44100;
// How far a track's described start may move once it settled, and how far
// pictures and sound of one recording may lie apart then (besides one
// picture).
const double kStartMovesUs = 100000;
const double kApartUs = 100000;
const uint64_t kOwnerStartUs = 5000000000ull;  // the owner's clock at the first capture

// The network holds the units captured from `at` (seconds on the receiver's
// clock) for `seconds`, then hands the backlog over `rate` times as fast as
// the stream until it caught up; a rate of 0 hands it over at one time.
struct Stall {
    double at, seconds, rate;
};
// Both clocks pause: the sender sends nothing for `seconds` from `at`, and
// its clock steps by `step` meanwhile (0: none).
struct Pause {
    double at, seconds, step;
};
// The sender's clock steps by `seconds` for the units captured from `at`.
struct Step {
    double at, seconds;
};
// Sound: a new RTP session from `at` (new sequence numbers and timestamps,
// after a pause of `gap`), the stream set up again (Open) or not; or a loss
// of `lost` packets in a row from `at` within the session.
struct Session {
    double at, gap;
    bool opened;
    uint16_t sequence;  // the new session's first sequence number
    uint32_t timestamp;
    int behind = 0;  // else its first number lies this far behind the old session's newest
};
struct Loss {
    double at;
    int lost;
};

struct Recording {
    bool video = true;
    double fps = 30;             // pictures
    int64_t packetTicks = 1024;  // sound, at kRtpRate
    double seconds = 60;
    double jitterSeconds = 0.040;  // each unit's arrival delay lies in [0, jitter)
    double driftPpm = 0;           // the sender's clock runs this much faster than the receiver's
    std::vector<Stall> stalls;
    std::vector<Pause> pauses;
    std::vector<Step> steps;
    std::vector<Session> sessions;
    std::vector<Loss> losses;
    size_t untimedFirst = 0;     // units at the start without receiver times
    double untimedShare = 0;     // later units without one
    double resentShare = 0;      // sound: packets sent again late
    bool stopWhileHeld = false;  // the recording stops at a unit that is held
    bool stopAtAside = false;    // sound: it stops at the first packet set aside
    bool openAtAside = false;    // sound: the stream is set up again after each packet set aside
    uint16_t firstSequence = 0;
    uint32_t firstTimestamp = 0;
    uint32_t seed = 1;
};

// One unit handed to the clock.
struct Arrival {
    int64_t unit;  // its index among the units in sequence; -1: a packet sent again late
    uint64_t headerUs = 0;
    uint32_t timestamp = 0;
    uint16_t sequence = 0;
    uint64_t receivedUs = 0;  // 0: not known
    bool newSession = false;  // the stream is set up again before it
};

struct Unit {
    double capture;   // seconds on the receiver's clock
    double received;  // seconds on the receiver's clock
};

// What a run gave.
struct Result {
    std::string failure;  // the first property that broke, empty when none
    double worstSettledUs = 0;
    double worstUs = 0;  // of every unit, settled or not
    double worstPastEndUs = -1e18;
    size_t pastEnd = 0;     // units past the described end by more than the margin
    size_t settledOff = 0;  // settled units off their capture by more than the margin
    size_t written = 0;
    size_t expected = 0;
    size_t mostHeld = 0;
    double firstUnitUs = 0;   // where the file starts, since kOwnerStartUs
    double startMovedUs = 0;  // the most the described start moved once it settled
    // Each settled unit written: its capture (seconds) and how far it lies
    // from it on the receiver's clock (us).
    std::vector<std::pair<double, double>> settledOffsets;
};

using seededruns::Random;

double UnitSeconds(const Recording& r) { return r.video ? 1.0 / r.fps : (double)r.packetTicks / kRtpRate; }

// When the stall's backlog has caught up with the stream: the first capture
// time from which units arrive on time again.
double DrainedAt(const Stall& s) { return s.rate > 1 ? s.at + s.seconds * s.rate / (s.rate - 1) : s.at + s.seconds; }

// The units, their arrivals, and the stretches of capture time in which a
// disturbance lies (its settling time not counted).
struct Made {
    std::vector<Unit> units;
    std::vector<Arrival> arrivals;
    std::vector<std::pair<double, double>> disturbed;
};

Made Make(const Recording& r) {
    Made made;
    Random random(r.seed * 7919u + 1);
    const double unit = UnitSeconds(r);
    double capture = 0;
    double senderOffset = 0;  // the sender's clock minus the receiver's, in seconds
    uint16_t sequence = r.firstSequence;
    uint32_t timestampBase = r.firstTimestamp;
    double timestampFrom = 0;  // the capture time at which the session's timestamps start
    size_t pause = 0, step = 0, session = 0, loss = 0;
    bool newSession = false;
    for (const Stall& s : r.stalls)
        made.disturbed.push_back({s.at, DrainedAt(s)});
    for (const Pause& p : r.pauses)
        made.disturbed.push_back({p.at, p.at + p.seconds});
    for (const Step& s : r.steps)
        made.disturbed.push_back({s.at, s.at});
    for (const Session& s : r.sessions)
        made.disturbed.push_back({s.at, s.at + s.gap});
    for (const Loss& l : r.losses)
        made.disturbed.push_back({l.at, l.at + l.lost * unit});
    double previousReceived = 0;
    while (capture < r.seconds) {
        while (pause < r.pauses.size() && capture >= r.pauses[pause].at) {
            capture += r.pauses[pause].seconds;
            senderOffset += r.pauses[pause].step;
            pause++;
        }
        while (step < r.steps.size() && capture >= r.steps[step].at)
            senderOffset += r.steps[step++].seconds;
        while (session < r.sessions.size() && capture >= r.sessions[session].at) {
            const Session& s = r.sessions[session++];
            capture += s.gap;
            // Without the stream set up again, numbers inside the old
            // session's window are that session's: a new one lies outside.
            const uint16_t newest = (uint16_t)(sequence - 1);
            const uint16_t ahead = (uint16_t)(s.sequence - newest);
            const bool inside = ahead < RTP_CLOCK_DROPOUT || ahead > 0x10000 - RTP_CLOCK_MISORDER - 1;
            sequence = (uint16_t)(s.sequence + (!s.opened && inside ? 0x8000 : 0));
            if (s.behind)
                sequence = (uint16_t)(newest - s.behind);
            timestampBase = s.timestamp;
            timestampFrom = capture;
            newSession = s.opened;
        }
        while (loss < r.losses.size() && capture >= r.losses[loss].at) {
            capture += r.losses[loss].lost * unit;
            sequence = (uint16_t)(sequence + r.losses[loss].lost);
            loss++;
        }
        if (capture >= r.seconds)
            break;
        Unit u;
        u.capture = capture;
        double received = capture + random.Uniform(0, r.jitterSeconds);
        for (const Stall& s : r.stalls) {
            if (capture >= s.at && capture < DrainedAt(s))
                received = std::max(received, s.at + s.seconds + (s.rate > 0 ? (capture - s.at) / s.rate : 0));
        }
        // The stream comes in order.
        received = std::max(received, previousReceived);
        previousReceived = received;
        u.received = received;
        Arrival a;
        a.unit = (int64_t)made.units.size();
        const double sent = capture * (1 + r.driftPpm * 1e-6) + senderOffset;
        a.headerUs = (uint64_t)llround((1000.0 + sent) * 1e6);
        a.timestamp = timestampBase + (uint32_t)(int64_t)llround((sent - timestampFrom) * kRtpRate);
        a.sequence = sequence++;
        const bool untimed = made.units.size() < r.untimedFirst || random.Chance(r.untimedShare);
        a.receivedUs = untimed ? 0 : kOwnerStartUs + (uint64_t)llround(received * 1e6);
        a.newSession = newSession;
        newSession = false;
        made.units.push_back(u);
        made.arrivals.push_back(a);
        // A packet of the session sent again, after later ones.
        if (!r.video && made.arrivals.size() > 2 && random.Chance(r.resentShare)) {
            const size_t back = 1 + random.Next() % 40;
            const Arrival& again = made.arrivals[made.arrivals.size() - 1 - std::min(back, made.arrivals.size() - 1)];
            if (again.unit >= 0 && (uint16_t)(a.sequence - 1 - again.sequence) < 60) {
                Arrival late = again;
                late.unit = -1;
                late.newSession = false;
                late.receivedUs = a.receivedUs;
                made.arrivals.push_back(late);
            }
        }
        capture += unit;
    }
    if (r.untimedFirst > 0 && r.untimedFirst <= made.units.size())
        made.disturbed.push_back({0, made.units[r.untimedFirst - 1].capture});
    return made;
}

// The capture time from which the file's described start must stay: a
// settling time after the disturbances the recording begins with (a late
// start, units without receiver times), or the first other one when it comes
// before.
double StartSettles(const Recording& r, const Made& made) {
    double begins = 0, other = r.seconds;
    for (const Stall& s : r.stalls) {
        if (s.at == 0)
            begins = std::max(begins, DrainedAt(s));
        else
            other = std::min(other, s.at);
    }
    for (const Pause& p : r.pauses)
        other = std::min(other, p.at);
    for (const Step& s : r.steps)
        other = std::min(other, s.at);
    for (const Session& s : r.sessions)
        other = std::min(other, s.at);
    for (const Loss& l : r.losses)
        other = std::min(other, l.at);
    if (r.untimedFirst > 0 && r.untimedFirst <= made.units.size())
        begins = std::max(begins, made.units[r.untimedFirst - 1].capture);
    return std::min(begins + kSettleSeconds, other);
}

// Runs the recording through the clock as the savers do and checks it.
Result Record(const Recording& r) {
    const Made made = Make(r);
    Result result;
    const double startSettles = StartSettles(r, made);
    bool startKnown = false;
    uint64_t settledStartUs = 0;
    // The described start, as the section reads it after every unit.
    auto noteStart = [&](uint64_t firstUs) {
        if (!startKnown) {
            startKnown = true;
            settledStartUs = firstUs;
        }
        result.startMovedUs = std::max(result.startMovedUs, fabs((double)firstUs - (double)settledStartUs));
    };
    std::ostringstream failure;
    struct Written {
        int64_t unit;
        int64_t place;
    };
    std::vector<Written> written;
    auto id = [](int64_t unit) {
        std::vector<uint8_t> bytes(8);
        for (int i = 0; i < 8; i++)
            bytes[(size_t)i] = (uint8_t)((uint64_t)unit >> (8 * i));
        return bytes;
    };
    HeldUnits held([&](const uint8_t* data, int size, int64_t place) {
        int64_t unit = 0;
        for (int i = 0; i < 8 && i < size; i++)
            unit |= (int64_t)data[i] << (8 * i);
        written.push_back({unit, place});
        return 0;
    });
    MirrorClock pictures;
    RtpClock packets;
    packets.SetStream(kRtpRate, r.packetTicks);
    auto newSession = [&] { held.TakeAside(packets.NewSession()); };
    size_t stopAt = made.arrivals.size();
    for (size_t i = 0; i < made.arrivals.size(); i++) {
        const Arrival& a = made.arrivals[i];
        const std::vector<uint8_t> bytes = id(a.unit);
        if (r.video) {
            const FilePlace placed = pictures.Advance(a.headerUs, a.receivedUs);
            held.Take(bytes.data(), (int)bytes.size(), placed);
            if (r.stopWhileHeld && placed.held && i > made.arrivals.size() / 2) {
                stopAt = i + 1;
                break;
            }
        } else {
            // As ZDStreamAudioSave::NewSession and WritePlaced take a packet.
            if (a.newSession)
                newSession();
            const RtpPlace placed = packets.Advance(a.timestamp, a.sequence, a.receivedUs);
            if (held.TakePacket(bytes.data(), (int)bytes.size(), placed) == 1 && a.unit >= 0)
                failure << "packet " << a.unit << " in sequence left out as late; ";
            if (a.unit < 0 && !placed.late && !placed.setAside)
                failure << "a packet sent again late was taken; ";
            if ((r.stopWhileHeld && placed.held && i > made.arrivals.size() / 2) ||
                (r.stopAtAside && placed.setAside)) {
                stopAt = i + 1;
                break;
            }
            if (r.openAtAside && placed.setAside)
                newSession();
        }
        result.mostHeld = std::max(result.mostHeld, held.Count());
        if (a.unit >= 0 && made.units[(size_t)a.unit].capture >= startSettles)
            noteStart(r.video ? pictures.FirstPictureUs() : packets.FirstPacketUs());
    }
    // As the savers' CloseOutput ends the file.
    if (r.video) {
        held.Release(pictures.EndHold());
    } else {
        const RtpEnd end = packets.EndHold();
        held.Release(end.shift);
        held.TakeAside(end.taken);
    }
    const uint64_t firstUs = r.video ? pictures.FirstPictureUs() : packets.FirstPacketUs();
    result.firstUnitUs = (double)firstUs - (double)kOwnerStartUs;
    if (startKnown)
        noteStart(firstUs);

    // The units given to the clock in sequence, each written once, in order,
    // every time after the one before.
    size_t given = 0;
    double newestReceived = -1e18;
    for (size_t i = 0; i < stopAt; i++) {
        const Arrival& a = made.arrivals[i];
        if (a.unit < 0)
            continue;
        given = (size_t)a.unit + 1;
        if (a.receivedUs)
            newestReceived = std::max(newestReceived, (double)(a.receivedUs - kOwnerStartUs));
    }
    result.expected = given;
    result.written = written.size();
    if (written.size() != given)
        failure << written.size() << " units written of " << given << "; ";
    for (size_t i = 0; i < written.size() && i < given; i++) {
        if (written[i].unit != (int64_t)i) {
            failure << "unit " << written[i].unit << " written " << i << "th; ";
            break;
        }
        if (i > 0 && written[i].place <= written[i - 1].place) {
            failure << "unit " << i << " written at " << written[i].place << ", not after " << written[i - 1].place
                    << "; ";
            break;
        }
    }
    if (result.mostHeld > FILE_CLOCK_HOLD_LIMIT)
        failure << result.mostHeld << " units held at once; ";
    if (firstUs == 0)
        failure << "no start; ";

    // On the receiver's clock: the file starts where the clock places its
    // first unit and ends at the newest receipt (pictures: a frame later).
    const double unitUs = UnitSeconds(r) * 1e6;
    const double endUs = newestReceived + (r.video ? unitUs : 0);
    // The stretches of capture time that are not settled, in order; the
    // units come in capture order.
    std::vector<std::pair<double, double>> unsettled;
    for (const std::pair<double, double>& d : made.disturbed)
        unsettled.push_back({d.first - 1e-9, d.second + kSettleSeconds});
    std::sort(unsettled.begin(), unsettled.end());
    size_t next = 0;
    double unsettledUntil = -1e300;
    for (size_t i = 0; i < written.size() && i < given; i++) {
        const double placeUs =
            r.video ? (double)written[i].place : RtpClock::TicksToMicroseconds(written[i].place, kRtpRate);
        const double atUs = result.firstUnitUs + placeUs;
        const double pastEndUs = atUs - endUs;
        result.worstPastEndUs = std::max(result.worstPastEndUs, pastEndUs);
        if (pastEndUs > kMarginUs)
            result.pastEnd++;
        const double capture = made.units[i].capture;
        if (fabs(atUs - capture * 1e6) > fabs(result.worstUs))
            result.worstUs = atUs - capture * 1e6;
        while (next < unsettled.size() && unsettled[next].first <= capture)
            unsettledUntil = std::max(unsettledUntil, unsettled[next++].second);
        if (capture < unsettledUntil)
            continue;
        const double offUs = atUs - capture * 1e6;
        if (fabs(offUs) > fabs(result.worstSettledUs))
            result.worstSettledUs = offUs;
        if (fabs(offUs) > kMarginUs)
            result.settledOff++;
        result.settledOffsets.push_back({capture, offUs});
    }
    if (result.pastEnd)
        failure << result.pastEnd << " units past the described end (worst " << result.worstPastEndUs / 1000
                << " ms); ";
    if (result.settledOff)
        failure << result.settledOff << " settled units off the receiver's clock (worst "
                << result.worstSettledUs / 1000 << " ms); ";
    if (result.startMovedUs > kStartMovesUs)
        failure << "the described start moved by " << result.startMovedUs / 1000 << " ms after it settled; ";
    result.failure = failure.str();
    return result;
}

std::string Describe(const Recording& r) {
    std::ostringstream text;
    text << (r.video ? "video " : "audio ") << (r.video ? r.fps : (double)r.packetTicks)
         << (r.video ? " fps" : " ticks") << ", " << r.seconds << " s, jitter " << r.jitterSeconds * 1000 << " ms";
    if (r.driftPpm)
        text << ", the sender's clock " << r.driftPpm << " ppm fast";
    for (const Stall& s : r.stalls)
        text << "; stall at " << s.at << " s for " << s.seconds << " s, backlog at " << s.rate << "x";
    for (const Pause& p : r.pauses)
        text << "; pause at " << p.at << " s for " << p.seconds << " s hiding a step of " << p.step << " s";
    for (const Step& s : r.steps)
        text << "; step at " << s.at << " s by " << s.seconds << " s";
    for (const Session& s : r.sessions)
        text << "; new session at " << s.at << " s" << (s.opened ? " (opened)" : "") << " from sequence " << s.sequence
             << (s.behind ? " behind the old one's" : "");
    for (const Loss& l : r.losses)
        text << "; " << l.lost << " packets lost at " << l.at << " s";
    if (r.untimedFirst)
        text << "; first " << r.untimedFirst << " units without receiver times";
    if (r.stopWhileHeld)
        text << "; stopped while held";
    if (r.stopAtAside)
        text << "; stopped at a packet set aside";
    if (r.openAtAside)
        text << "; set up again after each packet set aside";
    return text.str();
}

// A random recording as real receivers see it.
Recording RandomRecording(uint32_t seed) {
    Random random(seed);
    Recording r;
    r.seed = seed;
    r.video = random.Chance(0.5);
    r.fps = random.Chance(0.5) ? 60 : 30;
    r.packetTicks = random.Chance(0.5) ? 352 : 1024;
    r.seconds = random.Uniform(30, 120);
    r.jitterSeconds = random.Uniform(0, 0.040);
    r.firstSequence = (uint16_t)random.Next();
    r.firstTimestamp = random.Next();
    r.untimedFirst = random.Chance(0.15) ? 1 + random.Next() % 60 : 0;
    r.untimedShare = random.Chance(0.2) ? 0.01 : 0;
    r.resentShare = r.video ? 0 : random.Chance(0.5) ? 0.02 : 0;
    r.stopWhileHeld = random.Chance(0.25);
    // The disturbances lie apart from one another by more than their settling
    // time, after the units without receiver times (nothing tells a step
    // from a pause without them).
    const double unit = UnitSeconds(r);
    double at = r.untimedFirst ? (double)r.untimedFirst * unit + kSettleSeconds : 0;
    if (random.Chance(0.25)) {
        // A late start: the first units are held on their way.
        Stall s{0, random.Uniform(0.5, 5), random.Uniform(1.2, 4)};
        if (r.untimedFirst == 0) {
            r.stalls.push_back(s);
            at = DrainedAt(s) + kSettleSeconds;
        }
    }
    at += random.Uniform(1, 5);
    while (at < r.seconds - 5) {
        const uint32_t kind = random.Next() % (r.video ? 5 : 7);
        if (kind == 0) {
            Stall s{at, random.Uniform(0.5, 5), random.Chance(0.1) ? 0 : random.Uniform(1.2, 4)};
            r.stalls.push_back(s);
            // A step while the units come late: inside the backlog.
            if (random.Chance(0.3))
                r.steps.push_back({at + random.Uniform(0.1, 0.9) * s.seconds, random.Uniform(-20, 20)});
            at = DrainedAt(s);
        } else if (kind == 1) {
            const double seconds = random.Uniform(0.5, 5);
            r.pauses.push_back({at, seconds, random.Chance(0.7) ? random.Uniform(-seconds, seconds) : 0});
            at += seconds;
            // The units after the pause held on their way too, as by any
            // stall. Their lateness covers a forward step the pause hid until
            // the backlog drained and a window and a half more showed it did:
            // a backlog that takes more units than a hold keeps cannot be
            // told by then from a longer stall after a pause that hid
            // nothing, and is left out.
            if (random.Chance(0.3)) {
                const Stall stall{at, random.Uniform(0.5, 5), random.Uniform(1.2, 4)};
                const double held = (DrainedAt(stall) - stall.at + 1.5 * FILE_CLOCK_WINDOW_US / 1e6) / unit;
                if (r.pauses.back().step * 1e6 <= FILE_CLOCK_TOLERANCE_US || held <= FILE_CLOCK_HOLD_LIMIT) {
                    r.stalls.push_back(stall);
                    at = DrainedAt(stall);
                }
            }
        } else if (kind == 2 || kind == 3) {
            r.steps.push_back({at, random.Chance(0.5) ? random.Uniform(-20, 20) : random.Uniform(-1, 1)});
        } else if (kind == 4 && r.video) {
            // A run of steps back, as a sender that keeps correcting its clock.
            for (int k = 0; k < 5 && at < r.seconds - 5; k++, at += random.Uniform(0.5, 2))
                r.steps.push_back({at, -random.Uniform(0.05, 1)});
        } else if (kind == 4 || kind == 5) {
            // A new RTP session, the stream set up again or not; without it,
            // its numbers leave the old session's window (within it they are
            // taken as the old session's).
            Session s{at, random.Uniform(0.05, 2), random.Chance(0.5), (uint16_t)random.Next(), random.Next()};
            // Set up again, its numbers often lie behind the old session's.
            s.behind = !s.opened || random.Chance(0.5) ? 0 : 1 + random.Next() % (random.Chance(0.5) ? 100 : 30000);
            r.sessions.push_back(s);
            at += s.gap;
        } else {
            r.losses.push_back({at, (int)(RTP_CLOCK_DROPOUT + random.Next() % 40000)});
            at += r.losses.back().lost * unit;
        }
        at += kSettleSeconds + random.Uniform(0.5, 10);
    }
    // Sound that stops, or whose stream is set up again, right after a jump
    // of its sequence numbers, while the packet is set aside.
    if (!r.video) {
        r.stopAtAside = random.Chance(0.2);
        r.openAtAside = !r.stopAtAside && random.Chance(0.2);
    }
    return r;
}

// Pictures and sound of one recording: one receiver schedule (the network's
// stalls, the sender's pauses and steps) that both streams see, each stream
// with its own units and arrival jitter.
struct Both {
    Recording pictures, sound;
};

Both BothOf(const Recording& schedule, int64_t packetTicks, double soundJitterSeconds) {
    Both both{schedule, schedule};
    both.pictures.video = true;
    both.sound.video = false;
    both.sound.packetTicks = packetTicks;
    both.sound.jitterSeconds = soundJitterSeconds;
    both.sound.seed = schedule.seed * 2246822519u + 3266489917u;
    return both;
}

// The most pictures and sound lie apart once both settled: every settled
// picture against the settled sound packet captured nearest to it.
double WorstApartUs(const Result& pictures, const Result& sound, double packetSeconds) {
    double worst = 0;
    const std::vector<std::pair<double, double>>& packets = sound.settledOffsets;
    for (const std::pair<double, double>& picture : pictures.settledOffsets) {
        auto next = std::lower_bound(packets.begin(), packets.end(), std::make_pair(picture.first, -1e300));
        double nearest = 1e300, apart = 0;
        for (auto at : {next, next == packets.begin() ? next : next - 1}) {
            if (at != packets.end() && fabs(at->first - picture.first) < nearest) {
                nearest = fabs(at->first - picture.first);
                apart = picture.second - at->second;
            }
        }
        if (nearest <= packetSeconds && fabs(apart) > fabs(worst))
            worst = apart;
    }
    return worst;
}

// Runs both streams and checks each, and that they lie together once
// settled: within kApartUs and one picture; with nearUs, that every settled
// unit lies that near its capture. Empty when every property holds.
std::string RecordBoth(const Both& both, double nearUs = 0) {
    const Result pictures = Record(both.pictures);
    const Result sound = Record(both.sound);
    std::ostringstream failure;
    if (!pictures.failure.empty())
        failure << "pictures: " << pictures.failure;
    if (!sound.failure.empty())
        failure << "sound: " << sound.failure;
    for (const Result* result : {&pictures, &sound}) {
        if (nearUs > 0 && fabs(result->worstSettledUs) > nearUs)
            failure << (result == &pictures ? "pictures" : "sound") << ": a settled unit off by "
                    << result->worstSettledUs / 1000 << " ms; ";
    }
    const double apartUs = WorstApartUs(pictures, sound, UnitSeconds(both.sound));
    if (fabs(apartUs) > kApartUs + 1e6 / both.pictures.fps)
        failure << "pictures and sound " << apartUs / 1000 << " ms apart once settled; ";
    return failure.str();
}

std::string DescribeBoth(const Both& both) {
    return "pictures: " + Describe(both.pictures) + "; sound: " + Describe(both.sound);
}

// A random recording of pictures and sound as real receivers see it: besides
// the disturbances of RandomRecording that both streams see, stalls in
// clusters (a second gap while the first stall's backlog drains, faster than
// the stream), forward steps of the sender's under the tolerance, twice, or
// inside a stall; the sender's clock drifting against the receiver's.
Both RandomBoth(uint32_t seed) {
    Random random(seed);
    Recording r;
    r.seed = seed;
    r.fps = random.Chance(0.5) ? 60 : 30;
    r.seconds = random.Uniform(60, 360);
    r.jitterSeconds = random.Uniform(0, 0.040);
    r.driftPpm = random.Uniform(-100, 100);
    const int64_t packetTicks = random.Chance(0.5) ? 352 : 1024;
    // A backlog that a hold of the denser stream cannot keep until it drained
    // and a window and a half more showed how late its units lastingly are
    // cannot tell a small step inside it: such steps are left out.
    const double denser = std::min(1.0 / r.fps, (double)packetTicks / kRtpRate);
    auto fits = [&](double from, double drained) {
        return (drained - from + 1.5 * FILE_CLOCK_WINDOW_US / 1e6) / denser <= FILE_CLOCK_HOLD_LIMIT;
    };
    auto smallStep = [&] { return random.Uniform(0.02, FILE_CLOCK_TOLERANCE_US / 1e6); };
    double at = 0;
    if (random.Chance(0.25)) {
        const Stall s{0, random.Uniform(0.5, 5), random.Uniform(1.2, 4)};
        r.stalls.push_back(s);
        at = DrainedAt(s) + kSettleSeconds;
    }
    at += random.Uniform(1, 5);
    while (at < r.seconds - 5) {
        const uint32_t kind = random.Next() % 7;
        if (kind == 0 || kind == 1) {
            // A stall, or a cluster: a second stall whose units come after a
            // gap of their own while the first one's backlog drains.
            const Stall first{at, random.Uniform(0.5, 5), random.Chance(0.1) ? 0 : random.Uniform(1.2, 8)};
            r.stalls.push_back(first);
            at = DrainedAt(first);
            if (kind == 1 && first.rate > 0) {
                const double from = first.at + random.Uniform(0.05, 0.95) * (DrainedAt(first) - first.at);
                const double lateness = first.at + first.seconds + (from - first.at) / first.rate - from;
                const Stall second{from, lateness + random.Uniform(0.5, 3), random.Uniform(1.5, 8)};
                r.stalls.push_back(second);
                at = std::max(at, DrainedAt(second));
            }
        } else if (kind == 2) {
            // A forward step under the tolerance inside a stall.
            const Stall s{at, random.Uniform(0.5, 5), random.Uniform(1.2, 8)};
            r.stalls.push_back(s);
            const double stepAt = at + random.Uniform(0.1, 0.9) * s.seconds;
            if (fits(stepAt, DrainedAt(s)))
                r.steps.push_back({stepAt, smallStep()});
            at = DrainedAt(s);
        } else if (kind == 3) {
            // Two forward steps under the tolerance.
            r.steps.push_back({at, smallStep()});
            at += kSettleSeconds + random.Uniform(0.5, 30);
            if (at < r.seconds - 5)
                r.steps.push_back({at, smallStep()});
        } else if (kind == 4) {
            const double seconds = random.Uniform(0.5, 5);
            r.pauses.push_back({at, seconds, random.Chance(0.7) ? random.Uniform(-seconds, seconds) : 0});
            at += seconds;
            // The units after it held on their way too (see RandomRecording):
            // a step it hid that the clock does not keep as it is needs the
            // backlog to drain inside what a hold keeps.
            if (random.Chance(0.3)) {
                const Stall stall{at, random.Uniform(0.5, 5), random.Uniform(1.2, 4)};
                if (fabs(r.pauses.back().step) * 1e6 <= FILE_CLOCK_BAND_US || fits(stall.at, DrainedAt(stall))) {
                    r.stalls.push_back(stall);
                    at = DrainedAt(stall);
                }
            }
        } else {
            r.steps.push_back({at, random.Chance(0.5) ? random.Uniform(-20, 20) : random.Uniform(-1, 1)});
        }
        at += kSettleSeconds + random.Uniform(0.5, 10);
    }
    Both both = BothOf(r, packetTicks, random.Uniform(0, 0.040));
    both.sound.firstSequence = (uint16_t)random.Next();
    both.sound.firstTimestamp = random.Next();
    both.sound.resentShare = random.Chance(0.5) ? 0.02 : 0;
    both.pictures.untimedShare = random.Chance(0.1) ? 0.01 : 0;
    both.sound.untimedShare = random.Chance(0.1) ? 0.01 : 0;
    both.pictures.stopWhileHeld = random.Chance(0.25);
    both.sound.stopWhileHeld = random.Chance(0.25);
    return both;
}

}  // namespace

// Thousands of seeded recordings; a failure names its seed and its events.
TEST(RecordingClock, SeededReceiversKeepEveryUnitOnTheReceiversClock) {
    seededruns::ForEachSeed(2000, [](uint32_t seed) {
        const Recording r = RandomRecording(seed);
        const Result result = Record(r);
        return seededruns::Failure(result.failure, Describe(r));
    });
}

// Receivers and senders that broke the clock before, each a run of its own.
// Besides the properties of every run, every unit lies within the margin of
// its capture (within a millisecond on a regular receiver), also while the
// disturbance lasts.
TEST(RecordingClock, RealReceiversKeepEveryUnitOnTheReceiversClock) {
    auto pictures = [](double fps, double seconds) {
        Recording r;
        r.video = true;
        r.fps = fps;
        r.seconds = seconds;
        return r;
    };
    auto sound = [](int64_t ticks, double seconds) {
        Recording r;
        r.video = false;
        r.packetTicks = ticks;
        r.seconds = seconds;
        r.firstSequence = 65000;  // wraps
        r.firstTimestamp = 4294000000u;
        return r;
    };
    struct Row {
        const char* name;
        Recording recording;
        double withinUs;  // every unit this near its capture
    };
    std::vector<Row> rows;
    for (int side = 0; side < 3; side++) {
        const Recording base = side == 0 ? pictures(30, 60) : side == 1 ? pictures(60, 60) : sound(352, 60);
        Recording r = base;
        r.stalls = {{0, 2, 2}};
        rows.push_back({"the first units 2 s late, their backlog at twice the rate", r, kMarginUs});
        r = base;
        r.stalls = {{20, 3, 2}};
        rows.push_back({"a 3 s stall, its backlog at twice the rate", r, kMarginUs});
        r = base;
        r.stalls = {{20, 5, 1.2}};
        rows.push_back({"a 5 s stall, its backlog 1.2 times as fast", r, kMarginUs});
        r = base;
        r.stalls = {{20, 5, 0}};
        rows.push_back({"a 5 s stall, its backlog handed over at one time", r, kMarginUs});
        r = base;
        r.stalls = {{20, 3, 2}};
        r.steps = {{21, 2}};
        rows.push_back({"a +2 s step 1 s into a 3 s stall", r, kMarginUs});
        // The step re-bases as it comes: a hold from it would have to keep
        // the whole backlog to see it (30 s of it), more than it keeps.
        r.stalls = {{20, 5, 1.2}};
        rows.push_back({"a +2 s step 1 s into a 5 s stall, its backlog 1.2 times as fast", r, kMarginUs});
        r = base;
        r.pauses = {{20, 3, -2.5}};
        r.stalls = {{23, 2, 1.5}};
        rows.push_back({"a 3 s pause hiding a step back of 2.5 s, the units after it 2 s on their way", r, kMarginUs});
        // The least lateness falls by the drift alone, far less than a
        // backlog's: the lateness lasts.
        r = base;
        r.pauses = {{20, 3, -2.5}};
        r.driftPpm = 100;
        r.jitterSeconds = 0.0002;
        rows.push_back({"a 3 s pause hiding a step back of 2.5 s, the sender's clock 100 ppm fast", r, kMarginUs});
        r = base;
        r.pauses = {{20, 2, 1}};
        r.stalls = {{22, 2, 2}};
        rows.push_back({"a 2 s pause hiding a step of +1 s, the units after it 2 s on their way", r, kMarginUs});
        r.stalls = {{22, 0.9, 2}};
        rows.push_back({"the same, the units after it 0.9 s on their way", r, kMarginUs});
        r = base;
        r.untimedFirst = 5;
        r.jitterSeconds = 0;
        rows.push_back({"the first 5 units without receiver times, then a regular receiver", r, 1000});
        r = base;
        r.seconds = 320;
        for (int k = 0; k < 30; k++)
            r.steps.push_back({10.0 + 10 * k, -1});
        rows.push_back({"30 steps of -1 s in 320 s", r, kMarginUs});
    }
    Recording r = sound(352, 60);
    r.sessions = {{30, 0.5, true, 0, 123456789u, 50}};
    rows.push_back({"the stream set up again, its new session's numbers 50 behind the old one's", r, kMarginUs});
    r.sessions = {{30, 0.5, true, 0, 123456789u, 20000}};
    rows.push_back({"the stream set up again, its new session's numbers 20000 behind the old one's", r, kMarginUs});
    r.sessions = {{30, 0.5, false, 40000, 123456789u}};
    rows.push_back({"a new RTP session the stream was not set up for", r, kMarginUs});
    r = sound(352, 300);
    r.losses = {{20, 32767}};
    rows.push_back({"32767 packets lost in a row", r, kMarginUs});
    r = sound(1024, 60);
    r.resentShare = 0.05;
    r.jitterSeconds = 0;
    rows.push_back({"packets sent again late", r, 1000});
    for (const Row& row : rows) {
        const Result result = Record(row.recording);
        EXPECT_EQ(result.failure, "") << row.name << " (" << Describe(row.recording) << ")";
        EXPECT_LE(fabs(result.worstUs), row.withinUs)
            << row.name << " (" << Describe(row.recording) << "): a unit off by " << result.worstUs / 1000 << " ms";
    }
}

// Thousands of seeded recordings of pictures and sound from one receiver
// schedule; a failure names its seed and its events. Besides the properties
// of every run, pictures and sound lie together once settled.
TEST(RecordingClock, SeededRecordingsKeepPicturesAndSoundTogether) {
    seededruns::ForEachSeed(1000, [](uint32_t seed) {
        const Both both = RandomBoth(seed);
        const std::string failure = RecordBoth(both);
        return seededruns::Failure(failure, DescribeBoth(both));
    });
}

// Recordings whose track start moved, or whose pictures and sound parted,
// once settled: stalls in a cluster (a second gap while the first one's
// backlog drains), and forward steps of the sender's under the tolerance,
// twice or inside a stall; and sender steps near others or near a stall. Each
// row runs under many draws of the arrival jitter, at 30 fps with 352-sample
// packets and at 60 fps with 1024-sample ones; every run keeps the properties
// of the seeded runs, and every settled unit lies within 150 ms of its
// capture.
TEST(RecordingClock, ClusteredStallsAndSmallStepsKeepTheStartAndBothStreams) {
    struct Row {
        const char* name;
        std::vector<Stall> stalls;
        std::vector<Pause> pauses = {};
        std::vector<Step> steps = {};
        std::vector<Stall> picturesOnly = {};  // stalls the sound does not see
    };
    const Row rows[] = {
        // No unit from 51.6 s to 52.1 s: those from 51.2 s on held until then.
        {"a 1 s stall at 50 s drained at 2x, then no unit for 0.5 s from 51.6 s", {{50, 1, 2}, {51.2, 0.9, 2}}},
        {"a 1 s stall at 50 s drained at 2x, then no unit for 0.5 s from 51.5 s, drained at 8x",
         {{50, 1, 2}, {51, 1, 8}}},
        {"a 3.4 s stall at 50 s and a 4.4 s one at 55.3 s, both drained at 2x", {{50, 3.4, 2}, {55.3, 4.4, 2}}},
        {"a 3.4 s stall at 50 s drained at 2x, a 4.4 s one at 55.3 s that only the pictures see",
         {{50, 3.4, 2}},
         {},
         {},
         {{55.3, 4.4, 2}}},
        {"+0.2 s at 30 s, a 2 s stall at 60 s, +0.15 s at 60.5 s", {{60, 2, 2}}, {}, {{30, 0.2}, {60.5, 0.15}}},
        {"+0.2 s at 30 s, +0.15 s at 60 s", {}, {}, {{30, 0.2}, {60, 0.15}}},
        {"+0.2 s at 30 s, +0.07 s at 60 s", {}, {}, {{30, 0.2}, {60, 0.07}}},
        {"+0.07 s at 30 s, 40 s and 50 s", {}, {}, {{30, 0.07}, {40, 0.07}, {50, 0.07}}},
        {"+0.2 s at 30 s, a 1 s stall at 30.6 s", {{30.6, 1, 2}}, {}, {{30, 0.2}}},
        {"+0.06 s at 20 s, both clocks pause 40 ms at 40 s, +0.2 s at 40.5 s",
         {},
         {{40, 0.04, 0}},
         {{20, 0.06}, {40.5, 0.2}}},
        {"both clocks pause 0.2 s at 40 s hiding a step back of 1 s", {}, {{40, 0.2, -1}}},
    };
    for (const Row& row : rows) {
        for (bool fast : {false, true}) {
            size_t failures = 0;
            for (uint32_t seed = 1; seed <= 20 && failures < 2; seed++) {
                Recording schedule;
                schedule.seed = seed;
                schedule.fps = fast ? 60 : 30;
                schedule.seconds = 90;
                schedule.stalls = row.stalls;
                schedule.pauses = row.pauses;
                schedule.steps = row.steps;
                Both both = BothOf(schedule, fast ? 1024 : 352, schedule.jitterSeconds);
                both.pictures.stalls.insert(both.pictures.stalls.end(), row.picturesOnly.begin(),
                                            row.picturesOnly.end());
                const std::string failure = RecordBoth(both, 150000);
                if (!failure.empty()) {
                    failures++;
                    ADD_FAILURE() << row.name << ", seed " << seed << " (" << DescribeBoth(both) << "): " << failure;
                }
            }
        }
    }
}

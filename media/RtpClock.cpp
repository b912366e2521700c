#include "media/RtpClock.h"

#include <algorithm>

namespace {

// The extended numbers of one session lie this far from another's, beyond
// any number a 16-bit sequence number and the history reach.
const int64_t kSessionsApart = (int64_t)1 << 20;

}  // namespace

void RtpClock::Reset() {
    started = false;
    sessionStarts = true;
    session = Session();
    previous = Session();
    newestTicks = 0;
    history.clear();
    candidates.clear();
    candidatesCame = 0;
    clock.Reset();
}

void RtpClock::SetStream(double streamRate, int64_t packetTicks) {
    rate = streamRate > 0 ? streamRate : RTP_CLOCK_DEFAULT_RATE;
    clock.SetUnits(rate, packetTicks > 0 ? packetTicks : RTP_CLOCK_DEFAULT_PACKET_TICKS);
}

std::vector<RtpTaken> RtpClock::NewSession() {
    std::vector<RtpTaken> taken;
    for (const Candidate& candidate : candidates)
        taken.push_back(RtpTaken{candidate.slot, TakeStray(candidate)});
    candidates.clear();
    sessionStarts = true;
    return taken;
}

const RtpClock::Taken* RtpClock::TakenAt(int64_t index) const {
    if (history.empty())
        return nullptr;
    const Taken& entry = history[(size_t)(index & (RTP_CLOCK_HISTORY - 1))];
    return entry.index == index ? &entry : nullptr;
}

bool RtpClock::Near(uint32_t rtpTimestamp, uint32_t from, int64_t numbers) const {
    const int64_t spacing = clock.UnitLength();
    const uint32_t expected = from + (uint32_t)((uint64_t)numbers * (uint64_t)spacing);
    const int64_t off = (int32_t)(rtpTimestamp - expected);
    return off <= spacing && off >= -spacing;
}

bool RtpClock::Fits(const Session& of, uint32_t rtpTimestamp, uint16_t sequence) const {
    if (!of.known)
        return false;
    const int64_t index = of.newestIndex + (int16_t)(uint16_t)(sequence - of.newestSequence);
    // The taken packets nearest the number on either side, within the
    // history.
    const Taken* before = nullptr;
    const Taken* after = nullptr;
    const int64_t oldest = of.newestIndex - RTP_CLOCK_HISTORY + 1;
    for (int64_t at = std::min(index, of.newestIndex); at >= oldest && !before; at--)
        before = TakenAt(at);
    for (int64_t at = std::max(index + 1, oldest); at <= of.newestIndex && !after; at++)
        after = TakenAt(at);
    if (!before && !after)
        return Near(rtpTimestamp, of.newest, index - of.newestIndex);
    return (before && Near(rtpTimestamp, before->timestamp, index - before->index)) ||
           (after && Near(rtpTimestamp, after->timestamp, index - after->index));
}

bool RtpClock::FitsEnded(uint32_t rtpTimestamp, uint16_t sequence) const {
    const uint16_t ahead = (uint16_t)(sequence - previous.newestSequence);
    return (ahead < RTP_CLOCK_DROPOUT || ahead >= 0x8000) && Fits(previous, rtpTimestamp, sequence);
}

bool RtpClock::FitsProbation(uint32_t rtpTimestamp, uint16_t sequence, bool* same) const {
    *same = false;
    bool fits = false;
    for (const Candidate& candidate : candidates) {
        const int64_t numbers = (int16_t)(uint16_t)(sequence - candidate.sequence);
        if (Near(rtpTimestamp, candidate.timestamp, numbers)) {
            fits = true;
            *same = *same || numbers == 0;
        }
    }
    return fits;
}

FilePlace RtpClock::TakeStray(const Candidate& candidate) {
    // The sender's clock standing still re-bases: one packet after the newest.
    return clock.Place(newestTicks, candidate.receivedUs, false);
}

FilePlace RtpClock::Take(uint32_t rtpTimestamp, uint16_t sequence, uint64_t receivedUs) {
    const int64_t ticks = started ? newestTicks + (int32_t)(rtpTimestamp - session.newest) : 0;
    int64_t index;
    if (sessionStarts) {
        if (session.known)
            previous = session;
        index = session.newestIndex + kSessionsApart;
        session.known = true;
    } else {
        index = session.newestIndex + (int16_t)(uint16_t)(sequence - session.newestSequence);
    }
    if (history.empty())
        history.resize(RTP_CLOCK_HISTORY);
    history[(size_t)(index & (RTP_CLOCK_HISTORY - 1))] = Taken{index, rtpTimestamp};
    started = true;
    sessionStarts = false;
    session.newestSequence = sequence;
    session.newestIndex = index;
    session.newest = rtpTimestamp;
    newestTicks = ticks;
    return clock.Place(ticks, receivedUs, false);
}

// The rule, in the order Advance applies it to a packet:
// 1. The first packet of a session (the first of all, or the first after
//    NewSession) is taken, whatever its number.
// 2. A number up to RTP_CLOCK_DROPOUT ahead of the newest whose timestamp
//    fits the session (see Fits) is the session's: taken.
// 3. A number behind the newest, or the same, whose timestamp fits is the
//    session's, late or sent again: left out.
// 4. A packet of the session before (which ended where a new one began) is
//    late: its number lies behind that session's newest, or up to
//    RTP_CLOCK_DROPOUT ahead, and its timestamp fits there (FitsEnded). It is
//    left out, as is a packet on probation that comes again.
// 5. A number up to RTP_CLOCK_DROPOUT ahead of the newest that fits neither
//    (the sender's clock stepped) is the session's: taken; unless its
//    timestamp fits the packets on probation (see FitsProbation): then it is
//    theirs (6).
// 6. Any other packet may begin a new session (a number behind the newest
//    whose timestamp does not fit, or one far ahead): it is kept on
//    probation with the others, in sequence order (Probation). The session
//    goes on meanwhile: its packets, late or not, leave the probation alone.
//    - Two packets on probation in sequence begin a new session: the
//      packets on probation that lie within its window (behind the first
//      of the two by less than RTP_CLOCK_MISORDER, ahead by less than
//      RTP_CLOCK_DROPOUT) are taken in sequence order as its first ones,
//      after the others, which begin no session (Confirm).
//    - Beyond RTP_CLOCK_PROBATION packets, the one that came first begins
//      none.
//    - A packet that begins no session is placed one packet after the
//      newest (TakeStray): nothing tells where it lies. So are those still
//      on probation at NewSession and at the file's end.
RtpPlace RtpClock::Advance(uint32_t rtpTimestamp, uint16_t sequence, uint64_t receivedUs, bool* late) {
    RtpPlace result;
    if (sessionStarts) {
        (FilePlace&)result = Take(rtpTimestamp, sequence, receivedUs);
    } else {
        const uint16_t ahead = (uint16_t)(sequence - session.newestSequence);
        const bool inWindow = ahead != 0 && ahead < RTP_CLOCK_DROPOUT;
        const bool behind = ahead == 0 || ahead >= 0x8000;
        const bool fits = Fits(session, rtpTimestamp, sequence);
        bool again = false;
        const bool onProbation = FitsProbation(rtpTimestamp, sequence, &again);
        if (inWindow && fits) {
            (FilePlace&)result = Take(rtpTimestamp, sequence, receivedUs);
        } else if ((behind && fits) || FitsEnded(rtpTimestamp, sequence) || again) {
            // Late, or the same packet again: where the sender's clock puts it.
            result.late = true;
            result.place = clock.Place(newestTicks + (int32_t)(rtpTimestamp - session.newest), receivedUs, true).place;
        } else if (inWindow && !onProbation) {
            (FilePlace&)result = Take(rtpTimestamp, sequence, receivedUs);
        } else {
            result = Probation(rtpTimestamp, sequence, receivedUs);
        }
    }
    if (late)
        *late = result.late;
    return result;
}

RtpPlace RtpClock::Probation(uint32_t rtpTimestamp, uint16_t sequence, uint64_t receivedUs) {
    RtpPlace result;
    result.setAside = true;
    // A free slot: at most RTP_CLOCK_PROBATION are kept, so one of the
    // RTP_CLOCK_PROBATION + 1 is.
    int slot = 0;
    while (std::any_of(candidates.begin(), candidates.end(), [&](const Candidate& c) { return c.slot == slot; }))
        slot++;
    result.slot = slot;
    if (candidates.empty())
        probationFrom = sequence;
    const Candidate kept{rtpTimestamp, sequence, receivedUs, slot, candidatesCame++};
    auto order = [&](const Candidate& c) { return (int16_t)(uint16_t)(c.sequence - probationFrom); };
    candidates.insert(std::upper_bound(candidates.begin(), candidates.end(), kept,
                                       [&](const Candidate& a, const Candidate& b) { return order(a) < order(b); }),
                      kept);
    for (const Candidate& other : candidates) {
        const uint16_t numbers = (uint16_t)(sequence - other.sequence);
        if (numbers == 1 || numbers == 0xFFFF) {
            Confirm(numbers == 1 ? other.sequence : sequence, result.taken);
            return result;
        }
    }
    if (candidates.size() > RTP_CLOCK_PROBATION) {
        auto first = std::min_element(candidates.begin(), candidates.end(),
                                      [](const Candidate& a, const Candidate& b) { return a.came < b.came; });
        result.taken.push_back(RtpTaken{first->slot, TakeStray(*first)});
        candidates.erase(first);
    }
    return result;
}

void RtpClock::Confirm(uint16_t first, std::vector<RtpTaken>& taken) {
    std::vector<Candidate> members;
    for (const Candidate& candidate : candidates) {
        const int16_t from = (int16_t)(uint16_t)(candidate.sequence - first);
        if (from > -RTP_CLOCK_MISORDER && from < RTP_CLOCK_DROPOUT)
            members.push_back(candidate);
        else
            taken.push_back(RtpTaken{candidate.slot, TakeStray(candidate)});
    }
    candidates.clear();
    std::stable_sort(members.begin(), members.end(), [&](const Candidate& a, const Candidate& b) {
        return (int16_t)(uint16_t)(a.sequence - first) < (int16_t)(uint16_t)(b.sequence - first);
    });
    sessionStarts = true;
    for (const Candidate& member : members)
        taken.push_back(RtpTaken{member.slot, Take(member.timestamp, member.sequence, member.receivedUs)});
}

RtpEnd RtpClock::EndHold() {
    RtpEnd end;
    end.shift = clock.EndHold();
    for (const Candidate& candidate : candidates) {
        // After the held packets; held itself when it came late, it moves on
        // by its own lateness as they do.
        const FilePlace placed = TakeStray(candidate);
        RtpTaken taken;
        taken.slot = candidate.slot;
        taken.place.place = AddPlaces(placed.place, placed.held ? clock.EndHold() : 0);
        end.taken.push_back(taken);
    }
    candidates.clear();
    return end;
}

int64_t RtpClock::TicksToMicroseconds(int64_t ticks, double ticksPerSecond) {
    if (!(ticksPerSecond > 0))
        return 0;
    return (int64_t)((double)ticks * 1000000.0 / ticksPerSecond);
}

#include "media/RtpClock.h"

void RtpClock::Reset() {
    started = false;
    sessionStarts = true;
    newest = 0;
    newestTicks = 0;
    newestSequence = 0;
    asideKept = false;
    clock.Reset();
}

void RtpClock::SetStream(double streamRate, int64_t packetTicks) {
    rate = streamRate > 0 ? streamRate : RTP_CLOCK_DEFAULT_RATE;
    clock.SetUnits(rate, packetTicks > 0 ? packetTicks : RTP_CLOCK_DEFAULT_PACKET_TICKS);
}

RtpPlace RtpClock::NewSession() {
    RtpPlace result;
    sessionStarts = true;
    if (asideKept) {
        result.takeAside = true;
        result.aside = TakeAside();
    }
    return result;
}

FilePlace RtpClock::TakeAside() {
    asideKept = false;
    newest = asideTimestamp;
    newestSequence = asideSequence;
    // The sender's clock standing still re-bases: one packet after the newest.
    return clock.Place(newestTicks, asideReceivedUs, false);
}

FilePlace RtpClock::Take(uint32_t rtpTimestamp, uint16_t sequence, uint64_t receivedUs) {
    const int64_t ticks = started ? newestTicks + (int32_t)(rtpTimestamp - newest) : 0;
    started = true;
    sessionStarts = false;
    newest = rtpTimestamp;
    newestTicks = ticks;
    newestSequence = sequence;
    return clock.Place(ticks, receivedUs, false);
}

RtpPlace RtpClock::Advance(uint32_t rtpTimestamp, uint16_t sequence, uint64_t receivedUs, bool* late) {
    RtpPlace result;
    const uint16_t ahead = (uint16_t)(sequence - newestSequence);
    if (sessionStarts) {
        (FilePlace&)result = Take(rtpTimestamp, sequence, receivedUs);
    } else if (asideKept && sequence == (uint16_t)(asideSequence + 1)) {
        // The packet set aside began a new session.
        asideKept = false;
        result.takeAside = true;
        result.aside = Take(asideTimestamp, asideSequence, asideReceivedUs);
        (FilePlace&)result = Take(rtpTimestamp, sequence, receivedUs);
    } else if (ahead != 0 && ahead < RTP_CLOCK_DROPOUT) {
        asideKept = false;
        (FilePlace&)result = Take(rtpTimestamp, sequence, receivedUs);
    } else if (ahead == 0 || ahead > 0x10000 - RTP_CLOCK_MISORDER) {
        // Late, or the same packet again: where the sender's clock puts it.
        result.late = true;
        result.place = clock.Place(newestTicks + (int32_t)(rtpTimestamp - newest), receivedUs, true).place;
    } else {
        result.setAside = true;
        asideKept = true;
        asideTimestamp = rtpTimestamp;
        asideSequence = sequence;
        asideReceivedUs = receivedUs;
    }
    if (late)
        *late = result.late;
    return result;
}

RtpEnd RtpClock::EndHold() {
    RtpEnd end;
    end.shift = clock.EndHold();
    if (asideKept) {
        // After the held packets; held itself when it came late, it moves on
        // by its own lateness as they do.
        const FilePlace placed = TakeAside();
        end.takeAside = true;
        end.aside.place = AddPlaces(placed.place, placed.held ? clock.EndHold() : 0);
    }
    return end;
}

int64_t RtpClock::TicksToMicroseconds(int64_t ticks, double ticksPerSecond) {
    if (!(ticksPerSecond > 0))
        return 0;
    return (int64_t)((double)ticks * 1000000.0 / ticksPerSecond);
}

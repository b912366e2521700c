#include "media/FileClock.h"

#include <math.h>

namespace {

// Steps are held within +-2^62 so that their sums and differences fit.
const int64_t kStepLimit = (int64_t)1 << 62;

int64_t Clamp(int64_t value) { return value > kStepLimit ? kStepLimit : value < -kStepLimit ? -kStepLimit : value; }

int64_t ClampDouble(double value) {
    return value >= (double)kStepLimit    ? kStepLimit
           : value <= -(double)kStepLimit ? -kStepLimit
                                          : (int64_t)llround(value);
}

// a - b, held within the step limit.
int64_t Step(int64_t a, int64_t b) {
    int64_t difference;
    if (__builtin_sub_overflow(a, b, &difference))
        return a > b ? kStepLimit : -kStepLimit;
    return Clamp(difference);
}

}  // namespace

int64_t AddPlaces(int64_t place, int64_t step) {
    int64_t sum;
    if (__builtin_add_overflow(place, step, &sum))
        return place > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

FileClock::FileClock(double units, int64_t length) { SetUnits(units, length); }

void FileClock::Reset() {
    const double units = unitsPerSecond;
    const int64_t length = unitLength;
    *this = FileClock(units, length);
}

void FileClock::SetUnits(double units, int64_t length) {
    unitsPerSecond = units >= 1 && units < (double)kStepLimit ? units : 1;
    SetUnitLength(length);
    tolerance = ClampDouble((double)FILE_CLOCK_TOLERANCE_US * unitsPerSecond / 1000000.0);
    band = ClampDouble((double)FILE_CLOCK_BAND_US * unitsPerSecond / 1000000.0);
    window = ClampDouble((double)FILE_CLOCK_WINDOW_US * unitsPerSecond / 1000000.0);
    drain = ClampDouble((double)FILE_CLOCK_DRAIN_US * unitsPerSecond / 1000000.0);
}

void FileClock::SetUnitLength(int64_t length) { unitLength = length > 0 ? Clamp(length) : 1; }

int64_t FileClock::ReceiverUnits(uint64_t receivedUs) const {
    return ClampDouble((double)(int64_t)(receivedUs - receiverBaseUs) * unitsPerSecond / 1000000.0);
}

uint64_t FileClock::FirstUnitUs() const {
    if (!receiverKnown)
        return 0;
    const int64_t originUs = ClampDouble((double)origin * 1000000.0 / unitsPerSecond);
    const uint64_t at = receiverBaseUs + (uint64_t)originUs;
    // 0 means not known: a clock placed before the owner's time zero is
    // placed at its first microsecond.
    if (originUs < 0 && (uint64_t)-originUs >= receiverBaseUs)
        return 1;
    return at;
}

// The rule, in the order Place applies it to a unit:
// 1. The first unit lies at place 0 (Begin).
// 2. A late unit (audio: an earlier sequence number) lies where the sender's
//    clock puts it relative to the newest; it moves nothing and is never
//    held.
// 3. A unit in sequence follows the sender's clock: the newest unit's place
//    plus the sender's step. Where the sender's clock steps back or stands
//    still, the unit re-bases: it lies one unit's usual length (the
//    stream's own spacing) after the newest, and the units after it go on
//    from there (FollowSender).
// 4. The receiver's clock starts at the first unit that has a receiver time,
//    at that unit's place (StartReceiver). Before it, the sender's clock
//    alone places the units. A unit without its receiver time is taken to
//    have come at most one unit after the newest (ReadReceiver).
// 5. Where the sender's clock leaps ahead, the unit re-bases as in 3 when it
//    would lie ahead of the receiver's clock by more than the tolerance, or
//    when the sender stepped further than the receiver since the newest by
//    more than the tolerance (a forward step, also while the units come
//    late). A leap beyond a quarter of the unit's length that was not
//    re-based is kept as it is while it and the leaps kept since a hold last
//    judged the file (7) stay within the band; beyond that it is held (7)
//    until the units after it tell whether it was a pause of both clocks or
//    a forward step (ReBaseLeap). So forward steps never open a hole and
//    never add up, and no single unit's jitter decides one beyond the band.
// 6. Until the file's start settles, the receiver's clock follows the least
//    delay: a unit that follows the newest without a break and comes earlier
//    than the clock puts it sets the clock again (a unit of the start came
//    late, as in a stall at the start whose backlog drains). The whole file
//    moves with it: FirstUnitUs is where the file starts. The start settles
//    once a window passed in which the least delay fell by no more than the
//    drain threshold; from then on the receiver's clock stays, and with it
//    every written unit and the described start, whatever comes: a unit
//    ahead of it by more than the tolerance is a forward step, which 5
//    re-bases (FollowLeastDelay). While units held from a leap wait (7), the
//    leap can still be taken back, and the clock stays.
// 7. A unit later than the tolerance, one without a receiver time (it
//    cannot tell), a re-based one later than the band (a pause of both
//    clocks may have hidden a step back of the sender's) and a leap that 5
//    holds (a pause of both clocks may hide a forward step: where the units
//    after it come late on their way, their lateness covers the step until
//    the receiver is regular again) are held as a jitter buffer holds them
//    until it is known which it was, with every unit after them while the
//    hold lasts (Hold):
//    - when a unit comes within the tolerance again (a stall's backlog
//      drained; within the band for a hold begun at a re-base, whose
//      lateness may last), the held units keep their places on the sender's
//      clock; a hold that began at a leap is decided only as below;
//    - an arrival gap (no unit for half a window or more), a leap that 5
//      holds, and a re-base when the held units went on from the written
//      units without a break, end the hold before the unit: the held units
//      keep their places on the sender's clock (they were only delayed on
//      their way, or nothing judged them yet), except those held from a
//      leap that lie ahead of the receiver's clock by more than the band,
//      which move back as below (UnjudgedShift). A hold never decides on
//      units from one side of a gap, or of a break, only; the unit and those
//      after it go on from where the held units are written;
//    - once a window of steady arrivals passed, the hold looks at how late
//      the units of its last half window came: while their least lateness
//      lies below that of the units before them by more than the drain
//      threshold (a stall's backlog still draining, faster than the stream)
//      the hold goes on, looked at again every quarter window; otherwise the
//      receiver is regular again and the held units move by their least
//      lateness, the unit at the decision and those after it going on from
//      there (HoldShift): on, onto the receiver's clock, after a lasting
//      lateness beyond the band (a pause of both clocks hid a step back of
//      the sender's); back where they would lie ahead of the receiver's
//      clock by more than the band (a leap hid a forward step), as a forward
//      step re-bases, never nearer the newest written unit than one unit's
//      usual length; within the band they keep their places on the sender's
//      clock. A new lateness is so taken only from a window of steady
//      arrivals whose least lateness stayed up; where the least lateness then
//      lies judges how far ahead the file lies, from which 5 counts the
//      leaps it keeps;
//    - at FILE_CLOCK_HOLD_LIMIT held units they keep their places on the
//      sender's clock if their lateness still fell (a backlog handed over
//      faster than its window could show), else move on by their least
//      lateness, as above;
//    - when the file ends they move on by their least lateness, as above: no
//      unit after them can tell a backlog from a lasting lateness, and so
//      none lies after its receipt.
FilePlace FileClock::Place(int64_t sent, uint64_t receivedUs, bool late) {
    if (!started)
        return Begin(sent, receivedUs);
    const int64_t step = Step(sent, newestSent);
    if (late) {
        FilePlace result;
        result.place = AddPlaces(newestPlace, step);
        return result;
    }
    Unit unit = FollowSender(step);
    StartReceiver(unit, receivedUs);
    FilePlace result;
    if (receiverKnown) {
        ReadReceiver(unit, receivedUs);
        ReBaseLeap(unit);
        FollowLeastDelay(unit);
        result = Hold(unit);
        newestReceived = unit.received;
        newestTimed = unit.timed;
    } else {
        result.place = unit.place;
    }
    newestSent = sent;
    newestPlace = result.place;
    return result;
}

FilePlace FileClock::Begin(int64_t sent, uint64_t receivedUs) {
    started = true;
    newestSent = sent;
    newestPlace = 0;
    Unit first;
    StartReceiver(first, receivedUs);
    newestTimed = receiverKnown;
    return FilePlace();
}

FileClock::Unit FileClock::FollowSender(int64_t step) const {
    Unit unit;
    unit.step = step;
    unit.rebased = step <= 0;
    unit.place = AddPlaces(newestPlace, unit.rebased ? unitLength : step);
    return unit;
}

void FileClock::StartReceiver(const Unit& unit, uint64_t receivedUs) {
    if (receiverKnown || receivedUs == 0)
        return;
    receiverKnown = true;
    receiverBaseUs = receivedUs;
    origin = Step(0, unit.place);
    settleOrigin = origin;
    newestReceived = 0;
    newestTimed = false;
}

void FileClock::ReadReceiver(Unit& unit, uint64_t receivedUs) const {
    unit.timed = receivedUs != 0;
    if (unit.timed) {
        unit.received = ReceiverUnits(receivedUs);
        unit.moved = Step(unit.received, newestReceived);
        unit.movedKnown = newestTimed;
        return;
    }
    unit.moved = unit.step <= 0 ? 0 : unit.step < unitLength ? unit.step : unitLength;
    unit.movedKnown = true;
    unit.received = AddPlaces(newestReceived, unit.moved);
}

int64_t FileClock::Lateness(const Unit& unit) const { return Step(Step(unit.received, origin), unit.place); }

void FileClock::ReBaseLeap(Unit& unit) const {
    const int64_t afterNewest = AddPlaces(newestPlace, unitLength);
    if (unit.rebased || unit.place <= afterNewest)
        return;
    const bool ahead = Lateness(unit) < -tolerance;
    const bool outran = unit.movedKnown && Step(unit.step, unit.moved) > tolerance;
    if (ahead || outran) {
        unit.place = afterNewest;
        unit.rebased = true;
        return;
    }
    // Below a quarter of the unit's length it is the spacing's own noise.
    const int64_t leap = Step(unit.place, afterNewest);
    if (leap <= unitLength / 4)
        return;
    unit.leap = leap;
    unit.judge = Step(AddPlaces(aheadUnjudged, leap), band) > 0;
}

void FileClock::FollowLeastDelay(const Unit& unit) {
    if (settled || !unit.timed || unit.rebased || unit.judge || (heldCount > 0 && heldFromLeap))
        return;
    const int64_t lateness = Lateness(unit);
    if (lateness < 0)
        origin = AddPlaces(origin, lateness);
    if (Step(settleOrigin, origin) > drain) {
        settleFrom = unit.received;
        settleOrigin = origin;
    } else if (Step(unit.received, settleFrom) >= window) {
        settled = true;
    }
}

FilePlace FileClock::Hold(Unit& unit) {
    FilePlace result;
    int64_t lateness = Lateness(unit);
    // A leap kept as it is may have taken the file ahead.
    if (unit.leap > 0 && !unit.judge)
        aheadUnjudged = AddPlaces(aheadUnjudged, unit.leap);
    if (heldCount > 0) {
        // A unit within this of the receiver's clock again ends a hold that
        // did not begin at a leap; an arrival gap, a leap to be held, or a
        // re-base where the held units went on without a break, end any
        // hold before the unit (see Place's rule, 7).
        const int64_t within = heldFromBreak ? band : tolerance;
        const bool gap =
            unit.timed && !heldLateness.empty() && Step(unit.received, heldLateness.back().received) >= window / 2;
        if (!heldFromLeap && unit.timed && lateness <= within)
            ReleaseHold(result, 0, false);
        else if (gap || unit.judge || (unit.rebased && !heldFromBreak))
            ReleaseHold(result, UnjudgedShift(), false);
        // The unit and those after it go on from where the held ones are
        // written.
        if (result.shift != 0) {
            unit.place = AddPlaces(unit.place, result.shift);
            newestPlace = AddPlaces(newestPlace, result.shift);
            lateness = Lateness(unit);
        }
    }
    result.place = unit.place;
    if (heldCount == 0) {
        if (!unit.timed || lateness > tolerance || unit.judge || (unit.rebased && lateness > band)) {
            heldCount = 1;
            heldFromBreak = unit.rebased || unit.judge;
            heldFromLeap = unit.judge;
            heldLeap = unit.judge ? unit.leap : 0;
            heldAfterPlace = newestPlace;
            heldFirstPlace = unit.place;
            heldDecideAt = AddPlaces(unit.received, window);
            if (unit.timed)
                heldLateness.push_back(HeldLateness{unit.received, lateness});
            result.held = true;
        }
        return result;
    }
    // Only true receiver times tell the lateness; the window starts at the
    // first that does.
    if (unit.timed) {
        if (heldLateness.empty())
            heldDecideAt = AddPlaces(unit.received, window);
        heldLateness.push_back(HeldLateness{unit.received, lateness});
    }
    const bool decide = Step(unit.received, heldDecideAt) >= 0 && (heldLateness.empty() || !LatenessFalls());
    if (decide || heldCount >= FILE_CLOCK_HOLD_LIMIT) {
        const bool judged = decide || !LatenessFalls();
        ReleaseHold(result, judged ? HoldShift() : 0, judged);
        result.place = AddPlaces(unit.place, result.shift);
        return result;
    }
    if (Step(unit.received, heldDecideAt) >= 0)
        heldDecideAt = AddPlaces(unit.received, window / 4);
    heldCount++;
    result.held = true;
    return result;
}

int64_t FileClock::UnjudgedShift() const {
    // Units come late on their way, never early: held from a leap and ahead
    // of the receiver's clock by more than the band, they show a forward step
    // before a window judged them.
    if (!heldFromLeap || heldLateness.empty() || LeastHeldLateness() >= -band)
        return 0;
    return HoldShift();
}

void FileClock::ReleaseHold(FilePlace& result, int64_t shift, bool judged) {
    if (!heldLateness.empty() && (judged || shift != 0)) {
        // The file's place is judged: where the held units' least lateness
        // lies now.
        const int64_t least = AddPlaces(LeastHeldLateness(), shift);
        aheadUnjudged = least < 0 ? Step(0, least) : 0;
    } else if (heldFromLeap) {
        aheadUnjudged = AddPlaces(aheadUnjudged, heldLeap);
    }
    ForgetHold();
    result.release = true;
    result.shift = shift;
}

bool FileClock::LatenessFalls() const {
    const size_t count = heldLateness.size();
    if (count < 2)
        return false;
    // The units of the later half of the time they came in (at most half a
    // window) against those before them; when all came at one time, the
    // later half of them against the earlier.
    const int64_t newest = heldLateness.back().received;
    const int64_t span = Step(newest, heldLateness.front().received);
    const int64_t from = Step(newest, span / 2 < window / 2 ? span / 2 : window / 2);
    int64_t before = INT64_MAX, last = INT64_MAX;
    for (size_t i = 0; i < count; i++) {
        const bool later = span > 0 ? heldLateness[i].received >= from : i >= count / 2;
        int64_t& least = later ? last : before;
        least = heldLateness[i].lateness < least ? heldLateness[i].lateness : least;
    }
    return before != INT64_MAX && Step(before, last) > drain;
}

int64_t FileClock::LeastHeldLateness() const {
    if (heldLateness.empty())
        return 0;
    int64_t least = INT64_MAX;
    for (const HeldLateness& held : heldLateness)
        least = held.lateness < least ? held.lateness : least;
    return least;
}

int64_t FileClock::HoldShift() const {
    const int64_t least = LeastHeldLateness();
    if (least >= -band)
        return least > band ? least : 0;
    // Ahead of the receiver's clock: back, but never nearer the newest
    // written unit than one unit's usual length.
    const int64_t earliest = Step(AddPlaces(heldAfterPlace, unitLength), heldFirstPlace);
    return least >= earliest ? least : earliest < 0 ? earliest : 0;
}

void FileClock::ForgetHold() {
    heldCount = 0;
    heldLateness.clear();
}

int64_t FileClock::EndHold() {
    const int64_t shift = heldCount ? HoldShift() : 0;
    ForgetHold();
    newestPlace = AddPlaces(newestPlace, shift);
    return shift;
}

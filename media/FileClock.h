// The place of received units (pictures, sound packets) on the clock of the
// file they are written to: each unit comes with its time on the sender's
// clock and the owner's time it was received at; the file follows the
// sender's clock for the spacing of its units and is held to the receiver's
// clock. The rule, step by step, is written beside Place in FileClock.cpp.
#pragma once

#include <stdint.h>

#include <vector>

// How far one unit may lie from the receiver's clock before it counts: arrival
// jitter of +-100 ms (200 ms between the unit that set the clock and any
// other), with room to spare. A unit later than it is held (a stall); one
// ahead of it by more, at a leap of the sender's times, re-bases at once, as
// does one whose sender stepped further than the receiver by more.
#define FILE_CLOCK_TOLERANCE_US 250000
// How far the file may lie off the receiver's clock by the least lateness of
// many units before a decision moves it; judged so, it does not hinge on one
// unit's jitter, and two streams of one recording that decide either side of
// it lie no further apart than it. A forward leap of the sender's times that
// could take the file further ahead than it (with the leaps kept since the
// file was last judged) is held until the units after it tell; a smaller one
// is kept as it is (it cannot be told from a pause of both clocks).
#define FILE_CLOCK_BAND_US 80000
// How long a hold looks at steady arrivals (no gap of half of it) before it
// decides what their lateness is; also how long the least delay must stand
// before the file's start settles. A second holds 30 to 60 pictures, 43 to
// 125 sound packets: enough for the least lateness of each half to see
// through jitter.
#define FILE_CLOCK_WINDOW_US 1000000
// How much the least lateness must fall from the first half of the held
// units to the second for them to be a stall's backlog still draining rather
// than a lasting lateness, and how far the least delay may fall in a window
// for the file's start to have settled: above a real receiver's arrival
// jitter (up to 40 ms) and the drift of the sender's clock against it, below
// what a backlog sent 1.2 times as fast as the stream drains in half a window
// (100 ms).
#define FILE_CLOCK_DRAIN_US 50000
// The most units held at once, which bounds what a hold keeps in memory. A
// window holds far fewer (a second of AirTunes' 352-sample packets at 44.1
// kHz is 125, four times that in the burst after a stall); the limit is
// reached only when the receiver's clock does not move on while late units
// keep coming, as when a stall's backlog is handed over at one time, or when
// the backlog of a stall after a pause of both clocks (which a hold begun at
// the pause waits for) drains for longer: 1024 units are 8 s of such sound,
// 17 s of pictures at 60 fps.
#define FILE_CLOCK_HOLD_LIMIT 1024

// What the clock decided for one unit.
struct FilePlace {
    // The unit's place in clock units. Final unless held; a held unit's
    // place on the sender's clock, which its release shifts.
    int64_t place = 0;
    // The unit's place is not decided yet: it waits after the units held
    // before it.
    bool held = false;
    // The units held before this one are decided now: they are written, in
    // order and before this one, at their places plus shift.
    bool release = false;
    int64_t shift = 0;
};

// place + step in a clock's units, held within the 64-bit range.
int64_t AddPlaces(int64_t place, int64_t step);

class FileClock {
public:
    // unitsPerSecond: the clock's units a second (values below 1 are taken
    // as 1); unitLength: a unit's usual length in them (at least 1), which a
    // unit that re-bases the clock lies after the newest.
    FileClock(double unitsPerSecond, int64_t unitLength);

    // Forgets the units (held ones too); the clock's units and unit length
    // stay.
    void Reset();
    void SetUnits(double unitsPerSecond, int64_t unitLength);
    void SetUnitLength(int64_t unitLength);
    int64_t UnitLength() const { return unitLength; }

    // The unit's place (the first unit's place is 0). sent: its time on the
    // sender's clock in the same units; receivedUs: the owner's time, 0 when
    // not known (the receiver is then taken to have moved on by at most one
    // unit). late: the unit comes after a later one of the stream; it lies at
    // its own place relative to the newest, moves nothing and is never held
    // (while units are held its place is as undecided as theirs).
    FilePlace Place(int64_t sent, uint64_t receivedUs, bool late);
    // The file ends while units are held: the shift of the held units (their
    // least lateness; 0 when none are held or none told it). The clock goes
    // on as after the window's end.
    int64_t EndHold();
    // The owner's time at which the receiver's clock places the file's
    // first unit; 0 until a unit came with a receiver time. It moves earlier
    // while the file's start settles (a late start shows), never after.
    uint64_t FirstUnitUs() const;

private:
    // One unit in sequence as Place judges it.
    struct Unit {
        int64_t step = 0;  // on the sender's clock since the newest
        int64_t place = 0;
        bool rebased = false;
        bool timed = false;    // it came with a receiver time
        int64_t received = 0;  // the receiver's clock at it, since receiverBaseUs
        int64_t moved = 0;     // the receiver's clock since the newest unit
        bool movedKnown = false;
        int64_t leap = 0;    // how far it lies beyond one unit after the newest, kept
        bool judge = false;  // a leap held until the units after it tell (Place's rule, 5)
    };

    FilePlace Begin(int64_t sent, uint64_t receivedUs);
    Unit FollowSender(int64_t step) const;
    void StartReceiver(const Unit& unit, uint64_t receivedUs);
    void ReadReceiver(Unit& unit, uint64_t receivedUs) const;
    void ReBaseLeap(Unit& unit) const;
    void FollowLeastDelay(const Unit& unit);
    FilePlace Hold(Unit& unit);
    // The shift of held units released before a window of steady arrivals
    // decided them: back when a leap put them ahead of the receiver's clock
    // beyond the band, else none.
    int64_t UnjudgedShift() const;
    // Ends the hold: the held units are written at their places plus shift,
    // before the unit; judged: a window of steady arrivals decided it.
    void ReleaseHold(FilePlace& result, int64_t shift, bool judged);
    // The held units' lateness still falls: the least of the last half
    // window's lies below the least of those before by more than the drain
    // threshold.
    bool LatenessFalls() const;
    // The least lateness of the held units; 0 when none told it.
    int64_t LeastHeldLateness() const;
    void ForgetHold();
    // The shift of the held units once decided: their least lateness (see
    // Place's rule, 7).
    int64_t HoldShift() const;
    int64_t Lateness(const Unit& unit) const;
    // The receiver's time in clock units since receiverBaseUs.
    int64_t ReceiverUnits(uint64_t receivedUs) const;

    double unitsPerSecond;
    int64_t unitLength;
    int64_t tolerance;
    int64_t band;
    int64_t window;
    int64_t drain;

    bool started = false;
    int64_t newestSent = 0;
    // The newest unit's place (held: on the sender's clock, not yet shifted).
    int64_t newestPlace = 0;
    // The receiver's clock: counted from the owner's time receiverBaseUs (the
    // first unit with a receiver time), place 0 lying at origin on it; where
    // it stood at the newest unit (estimated when that unit had none).
    bool receiverKnown = false;
    bool newestTimed = false;
    uint64_t receiverBaseUs = 0;
    int64_t origin = 0;
    int64_t newestReceived = 0;
    // Until the file's start settled, the receiver's clock follows the least
    // delay; settleFrom: where it stood when origin had last moved by more
    // than the drain threshold, origin then being settleOrigin.
    bool settled = false;
    int64_t settleFrom = 0;
    int64_t settleOrigin = 0;
    // How far ahead of the receiver's clock the file may lie by the leaps
    // kept since a hold last judged where it lies.
    int64_t aheadUnjudged = 0;
    // heldCount units are held, to be decided once the receiver's clock
    // stands at heldDecideAt (a window after the first held unit with a
    // receiver time, or after the first held unit); heldFromBreak: the first
    // of them came at a break of the sender's clock; heldLateness: when each
    // held unit with a receiver time came and how late, in order.
    struct HeldLateness {
        int64_t received;
        int64_t lateness;
    };
    int64_t heldCount = 0;
    int64_t heldDecideAt = 0;
    bool heldFromBreak = false;
    // heldFromLeap: the first of them came at a leap of the sender's times,
    // heldLeap long; heldAfterPlace: the newest written unit's place then,
    // heldFirstPlace: the first held unit's.
    bool heldFromLeap = false;
    int64_t heldLeap = 0;
    int64_t heldAfterPlace = 0;
    int64_t heldFirstPlace = 0;
    std::vector<HeldLateness> heldLateness;
};

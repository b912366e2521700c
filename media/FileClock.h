// The place of received units (pictures, sound packets) on the clock of the
// file they are written to. Each unit comes with its time on the sender's
// clock and the owner's time it was received at. The file follows the
// sender's clock for the spacing of its units and is held to the receiver's
// clock:
// - a unit in sequence whose sender time steps back (of any size, or stands
//   still) re-bases the clock: it lies one unit's usual length after the
//   newest, and the units after it go on from there;
// - a unit that would lie ahead of the receiver's clock by more than
//   FILE_CLOCK_TOLERANCE_US (the sender stepped forward) re-bases the same
//   way, so forward steps never open a hole and never add up;
// - units that arrive later than the tolerance (a stall, or a pause of both
//   clocks in which the sender stepped back), and units without a receiver
//   time, which cannot tell, are held as a jitter buffer holds them until it
//   is known which it was. They keep their places on the sender's clock
//   when a unit comes within the tolerance again (the burst after a stall
//   drained), or at a break of the sender's clock (a re-base, or a leap of
//   its times beyond the tolerance) when they went on from the written units
//   without one (they were delayed on their way). After FILE_CLOCK_WINDOW_US
//   of the receiver's clock with every unit late, at FILE_CLOCK_HOLD_LIMIT
//   held units, or when the file ends, they and the units after them move
//   on by the least lateness among them, their spacing kept.
// A late unit (audio: an earlier sequence number) keeps its own place on the
// sender's clock and moves nothing. The receiver's clock starts at the first
// unit that has a receiver time.
#pragma once

#include <stdint.h>

// How far a unit may lie from the receiver's clock before it counts: arrival
// jitter of +-100 ms (200 ms between the unit that set the clock and any
// other), with room to spare. A forward step below it is kept as it is (it
// cannot be told from a pause that jitter shortened); the next one that would
// take the file further ahead re-bases.
#define FILE_CLOCK_TOLERANCE_US 250000
// How long units must all arrive later than the tolerance before the
// lateness is taken as lasting: the burst after a stall (its backlog sent at
// twice the stream's rate drains in the stall's own length) comes to an end
// within it.
#define FILE_CLOCK_WINDOW_US 1000000
// The most units held at once, which bounds what a hold keeps in memory. A
// window holds far fewer (a second of AirTunes' 352-sample packets at 44.1
// kHz is 125, twice that in the burst after a stall); the limit is reached
// only when the receiver's clock does not move on while late units keep
// coming, as when a stall's backlog is handed over at one time: 1024 units
// are 8 s of such sound, 34 s of pictures.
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
    // as 1); unitLength: a unit's usual length in them (at least 1).
    FileClock(double unitsPerSecond, int64_t unitLength);

    // Forgets the units (held ones too); the clock's units and unit length
    // stay.
    void Reset();
    void SetUnits(double unitsPerSecond, int64_t unitLength);

    // The unit's place (the first unit's place is 0). sent: its time on the
    // sender's clock in the same units; receivedUs: the owner's time, 0 when
    // not known (the receiver is then taken to have moved on by at most one
    // unit). late: the unit comes after a later one of the stream; it lies at
    // its own place relative to the newest, moves nothing and is never held
    // (while units are held its place is as undecided as theirs).
    FilePlace Place(int64_t sent, uint64_t receivedUs, bool late);
    // The file ends while units are held: the shift of the held units (the
    // least lateness among them, as at the window's end; 0 when none are
    // held). The clock goes on as after the window's end.
    int64_t EndHold();

private:
    // The receiver's time in clock units since the clock's start.
    int64_t ReceiverUnits(uint64_t receivedUs) const;

    double unitsPerSecond;
    int64_t unitLength;
    int64_t tolerance;
    int64_t window;

    bool started = false;
    int64_t newestSent = 0;
    // The newest unit's place (held: on the sender's clock, not yet shifted).
    int64_t newestPlace = 0;
    // The receiver's clock: the owner's time of place 0, and where the
    // receiver's clock stood at the newest unit (estimated when that unit had
    // no receiver time).
    bool receiverKnown = false;
    uint64_t receiverStartUs = 0;
    int64_t newestReceived = 0;
    // heldCount units are held since the receiver's clock stood at heldSince
    // (in clock units; from the first held unit with a receiver time on);
    // heldFromBreak: the first of them came at a break of the sender's
    // clock; leastLate: the least lateness among those with a receiver time,
    // when lateKnown.
    int64_t heldCount = 0;
    int64_t heldSince = 0;
    bool heldFromBreak = false;
    bool lateKnown = false;
    int64_t leastLate = 0;
};

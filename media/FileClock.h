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
// - units that all arrive later than the tolerance for FILE_CLOCK_WINDOW_US
//   of the receiver's clock (a pause of both clocks in which the sender
//   stepped back) move the file on by their least lateness, as a jitter
//   buffer takes the least offset of a window. A stall is not taken for
//   that: the burst after it drains within the window.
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
// within it. Until then such units lie behind the receiver's clock.
#define FILE_CLOCK_WINDOW_US 1000000

class FileClock {
public:
    // unitsPerSecond: the clock's units a second (values below 1 are taken
    // as 1); unitLength: a unit's usual length in them (at least 1).
    FileClock(double unitsPerSecond, int64_t unitLength);

    // Forgets the units; the clock's units and unit length stay.
    void Reset();
    void SetUnits(double unitsPerSecond, int64_t unitLength);

    // The unit's place in clock units (the first unit's place is 0). sent:
    // its time on the sender's clock in the same units; receivedUs: the
    // owner's time, 0 when not known (the receiver is then taken to have
    // moved on by at most one unit). late: the unit comes after a later one
    // of the stream; it lies at its own place and moves nothing.
    int64_t Place(int64_t sent, uint64_t receivedUs, bool late);

private:
    // The receiver's time in clock units since the clock's start.
    int64_t ReceiverUnits(uint64_t receivedUs) const;

    double unitsPerSecond;
    int64_t unitLength;
    int64_t tolerance;

    bool started = false;
    int64_t newestSent = 0;
    int64_t newestPlace = 0;
    // The receiver's clock: the owner's time of place 0, and where the
    // receiver's clock stood at the newest unit (estimated when that unit had
    // no receiver time).
    bool receiverKnown = false;
    uint64_t receiverStartUs = 0;
    int64_t newestReceived = 0;
    // Units have all arrived later than the tolerance since behindSinceUs;
    // leastLate: the least lateness among them.
    bool behind = false;
    uint64_t behindSinceUs = 0;
    int64_t leastLate = 0;
};

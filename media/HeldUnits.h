// The units a stream saver took whose places on the file's clock are not
// decided yet (see FileClock): copies of their payloads, in order, written
// to the saver's output once the clock decides; and the units set aside, each
// in a slot of its own, until it is known where they belong (the packets on
// probation of RtpClock). Owned by the saver; one caller at a time (the
// saver's section holds its lock around every call).
#pragma once

#include <stdint.h>

#include <functional>
#include <vector>

#include "media/FileClock.h"
#include "media/RtpClock.h"

class HeldUnits {
public:
    // Writes one unit at a place in its clock's units: 0, or the writer's
    // negative code.
    using Write = std::function<int(const uint8_t* data, int size, int64_t place)>;

    explicit HeldUnits(Write write);
    HeldUnits(const HeldUnits&) = delete;
    HeldUnits& operator=(const HeldUnits&) = delete;

    // Takes a unit as its clock placed it: first the units held before it
    // are written when the clock released them; then the unit is written, or
    // a copy of it is held when its place waits. 0 when the unit was written
    // or held; -1 for no data or size <= 0 (nothing is held); else the
    // write's code.
    int Take(const uint8_t* data, int size, const FilePlace& placed);
    // Keeps a copy of the unit aside in the slot (in place of one kept there
    // before): 0, or -1 for no data, size <= 0 or a slot below 0.
    int SetAside(int slot, const uint8_t* data, int size);
    // Takes the unit set aside in the slot as Take does; -1 when none is.
    int TakeAside(int slot, const FilePlace& placed);
    // Takes the units set aside in the slots the RTP clock placed, in order.
    void TakeAside(const std::vector<RtpTaken>& taken);
    // Takes a packet as the RTP clock placed it: sets it aside when the clock
    // keeps it on probation, takes the packets on probation the clock placed
    // with it (it may be one of them), or takes it as Take does. 0 when it
    // was written, held or set aside; 1 when it is left out (late); else as
    // Take.
    int TakePacket(const uint8_t* data, int size, const RtpPlace& placed);
    // Forgets the units set aside.
    void DropAside();
    // Writes every held unit, in order, at its place plus shift, and forgets
    // them.
    void Release(int64_t shift);
    size_t Count() const { return units.size(); }

private:
    struct Unit {
        std::vector<uint8_t> payload;
        int64_t place;
    };
    Write write;
    std::vector<Unit> units;
    struct Aside {
        bool kept = false;
        std::vector<uint8_t> payload;
    };
    std::vector<Aside> aside;
};

/*
 * Each unit either goes straight to the writer or is kept as a copy in an ordered list, and
 * probation packets wait in numbered slots. Take is the common path: TakeAside and TakePacket both
 * end in it. Take releases the held list before it handles its own unit, so units reach the writer
 * in the order they came.
 */
#include "media/HeldUnits.h"

#include <utility>

HeldUnits::HeldUnits(Write writer) : write(std::move(writer)) {}

int HeldUnits::Take(const uint8_t* data, int size, const FilePlace& placed) {
    // The release runs before the checks, so even a call with no data lets the earlier held units
    // out.
    if (placed.release)
        Release(placed.shift);
    if (!data || size <= 0)
        return -1;
    if (!placed.held)
        return write(data, size, placed.place);
    // The place is stored without the shift; Release adds it when the clock decides.
    units.push_back(Unit{std::vector<uint8_t>(data, data + size), placed.place});
    return 0;
}

int HeldUnits::SetAside(int slot, const uint8_t* data, int size) {
    if (slot < 0)
        return -1;
    if ((size_t)slot >= aside.size())
        aside.resize((size_t)slot + 1);
    // The slot is emptied before the checks, so a failed call leaves nothing kept there.
    aside[(size_t)slot].kept = false;
    if (!data || size <= 0)
        return -1;
    aside[(size_t)slot].payload.assign(data, data + size);
    aside[(size_t)slot].kept = true;
    return 0;
}

int HeldUnits::TakeAside(int slot, const FilePlace& placed) {
    if (slot < 0 || (size_t)slot >= aside.size() || !aside[(size_t)slot].kept)
        return -1;
    aside[(size_t)slot].kept = false;
    // The payload is moved into a local and the slot is cleared first, so Take works on a copy
    // that the slot no longer holds.
    const std::vector<uint8_t> unit = std::move(aside[(size_t)slot].payload);
    aside[(size_t)slot].payload.clear();
    return Take(unit.data(), (int)unit.size(), placed);
}

void HeldUnits::TakeAside(const std::vector<RtpTaken>& taken) {
    for (const RtpTaken& packet : taken)
        TakeAside(packet.slot, packet.place);
}

int HeldUnits::TakePacket(const uint8_t* data, int size, const RtpPlace& placed) {
    if (placed.setAside) {
        const int kept = SetAside(placed.slot, data, size);
        TakeAside(placed.taken);
        return kept;
    }
    if (placed.late)
        return 1;
    return Take(data, size, placed);
}

void HeldUnits::Release(int64_t shift) {
    // A unit the file refuses is dropped, as one written at once would be.
    for (const Unit& unit : units)
        write(unit.payload.data(), (int)unit.payload.size(), AddPlaces(unit.place, shift));
    units.clear();
}

void HeldUnits::DropAside() { aside.clear(); }

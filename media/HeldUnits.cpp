#include "media/HeldUnits.h"

#include <utility>

HeldUnits::HeldUnits(Write writer) : write(std::move(writer)) {}

int HeldUnits::Take(const uint8_t* data, int size, const FilePlace& placed) {
    if (placed.release)
        Release(placed.shift);
    if (!data || size <= 0)
        return -1;
    if (!placed.held)
        return write(data, size, placed.place);
    units.push_back(Unit{std::vector<uint8_t>(data, data + size), placed.place});
    return 0;
}

int HeldUnits::SetAside(const uint8_t* data, int size) {
    asideKept = false;
    if (!data || size <= 0)
        return -1;
    aside.assign(data, data + size);
    asideKept = true;
    return 0;
}

int HeldUnits::TakeAside(const FilePlace& placed) {
    if (!asideKept)
        return -1;
    asideKept = false;
    const std::vector<uint8_t> unit = std::move(aside);
    aside.clear();
    return Take(unit.data(), (int)unit.size(), placed);
}

void HeldUnits::Release(int64_t shift) {
    // A unit the file refuses is dropped, as one written at once would be.
    for (const Unit& unit : units)
        write(unit.payload.data(), (int)unit.payload.size(), AddPlaces(unit.place, shift));
    units.clear();
}

void HeldUnits::DropAside() {
    asideKept = false;
    aside.clear();
}

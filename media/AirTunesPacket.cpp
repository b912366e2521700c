/*
 * Reads big-endian words from a borrowed buffer; the bytes must outlive the packet.
 */
#include "media/AirTunesPacket.h"

void AirTunesPacket::SetData(const uint8_t* bytes, uint32_t byteCount) {
    if (bytes && byteCount) {
        data = bytes;
        length = byteCount;
    }
}

void AirTunesPacket::Clear() {
    data = nullptr;
    length = 0;
}

uint32_t AirTunesPacket::ReadUInt32BE(uint32_t offset) const {
    // Testing length < 4 first keeps length - 4 from wrapping. On an 8-byte packet offset 4
    // passes, while offset 5 gives 0.
    if (!data || length < 4 || offset > length - 4)
        return 0;
    const uint8_t* p = data + offset;
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | (uint32_t)p[3];
}

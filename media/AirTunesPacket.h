// A non-owning view of one received AirTunes RTP packet: the RTP sequence
// number is the big-endian half-word at byte 2, the RTP timestamp the
// big-endian word at byte 4, the payload begins at byte 12 (the fixed
// RTP header; CSRC lists and extensions are not considered).
#pragma once

#include <stdint.h>

#define AIRTUNES_RTP_HEADER_SIZE 12

class AirTunesPacket {
public:
    AirTunesPacket(const uint8_t* bytes, uint32_t byteCount) { SetData(bytes, byteCount); }
    virtual ~AirTunesPacket() = default;

    // Takes both only when both are non-zero; otherwise keeps the old view.
    void SetData(const uint8_t* data, uint32_t length);
    // kept: no caller in this program
    void Clear();
    const uint8_t* GetBytes() const { return data; }
    uint32_t GetLength() const { return data ? length : 0; }
    // The big-endian word at offset; 0 when it does not lie within the packet.
    uint32_t ReadUInt32BE(uint32_t offset) const;
    uint32_t GetRtpTimestamp() const { return ReadUInt32BE(4); }
    // Bytes 2 and 3 (0 when the packet is shorter than 4 bytes).
    uint16_t GetRtpSequence() const { return (uint16_t)ReadUInt32BE(0); }

private:
    const uint8_t* data = nullptr;
    uint32_t length = 0;
};

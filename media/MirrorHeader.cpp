/*
 * Reads fixed-offset fields of a mirroring header: little-endian integers and floats, sizes packed
 * into one 64-bit value, and the time turned into microseconds.
 */
#include "media/MirrorHeader.h"

#include <math.h>
#include <string.h>

#include "core/ZDBaseBuffer.h"

namespace {

uint32_t ReadUInt32LE(const uint8_t* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

uint64_t HeaderSizeAt(const ZDBaseBuffer* header, size_t offset) {
    // At offset 40 this needs 48 bytes; at offset 56 it needs 64.
    if (!header || !header->GetBytes() || header->GetLength() < offset + 8)
        return PackFrameSize(0, 0);
    const uint8_t* bytes = header->GetBytes();
    size_t length = header->GetLength();
    return PackFrameSize(TruncateToInt32(ReadFloatLE(bytes, length, offset)),
                         TruncateToInt32(ReadFloatLE(bytes, length, offset + 4)));
}

}  // namespace

uint64_t PackFrameSize(int32_t width, int32_t height) {
    // Each half goes through uint32_t first, so a negative width does not spread into the height's
    // bits.
    return (uint64_t)(uint32_t)width | (uint64_t)(uint32_t)height << 32;
}

uint64_t MirrorHeaderSize(const ZDBaseBuffer* header) { return HeaderSizeAt(header, 40); }

uint64_t MirrorHeaderSecondSize(const ZDBaseBuffer* header) { return HeaderSizeAt(header, 56); }

// Example: 3.9 gives 3, -3.9 gives -3, and 3e10 gives INT32_MAX.
int32_t TruncateToInt32(float value) {
    if (isnan(value))
        return 0;
    if (value >= 2147483647.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return (int32_t)value;
}

float ReadFloatLE(const uint8_t* bytes, size_t length, size_t offset) {
    // Length is tested before length - 4 is taken, so the unsigned subtraction cannot wrap; for 48
    // bytes, offset 44 is read and offset 45 gives 0.
    if (!bytes || length < 4 || offset > length - 4)
        return 0;
    uint32_t bits = ReadUInt32LE(bytes + offset);
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

uint64_t MirrorHeaderTimeUs(const uint8_t* header, size_t length) {
    if (!header || length < MIRROR_HEADER_VIDEO_SIZE)
        return 0;
    uint64_t seconds = ReadUInt32LE(header + 12);
    uint32_t fraction = ReadUInt32LE(header + 8);
    // Example: seconds 3 and fraction 2147483648 give about 3500000.0001, which is truncated to
    // 3500000.
    double us = (double)(seconds * 1000000) + (double)fraction / 4294967295.0 * 1000.0 * 1000.0;
    return (uint64_t)us;
}

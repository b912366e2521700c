// The fields of a mirroring packet header (multi-byte fields little-endian):
// byte 4 the kind (0 video data: one access unit of 4-byte length-prefixed
// NAL units; 1 codec data: an avcC record), byte 5 the orientation, bytes 8
// to 15 the time (fraction, then whole seconds), floats at 40 and 44 the
// picture size of codec packets, and at 56 and 60 a second size.
#pragma once

#include <stddef.h>
#include <stdint.h>

class ZDBaseBuffer;

#define MIRROR_KIND_VIDEO 0
#define MIRROR_KIND_CODEC 1
// Bytes a header must hold for its kind to be read.
#define MIRROR_HEADER_VIDEO_SIZE 16
#define MIRROR_HEADER_CODEC_SIZE 48

// Width in the low and height in the high 32 bits.
uint64_t PackFrameSize(int32_t width, int32_t height);
// PackFrameSize of the floats at 40 and 44 (at 56 and 60), truncated toward
// zero; of (0, 0) for no header or one too short.
// kept: no caller in this program
uint64_t MirrorHeaderSize(const ZDBaseBuffer* header);
// kept: no caller in this program
uint64_t MirrorHeaderSecondSize(const ZDBaseBuffer* header);

// A float truncated toward zero and held to the int range (NaN: 0).
int32_t TruncateToInt32(float value);
// The little-endian float at offset; 0 when it does not lie within length.
float ReadFloatLE(const uint8_t* bytes, size_t length, size_t offset);
// The header's time in microseconds: seconds x 1000000 + fraction /
// 4294967295 x 1000000, truncated; 0 for a header shorter than 16 bytes.
uint64_t MirrorHeaderTimeUs(const uint8_t* header, size_t length);

// A packet view of received bytes for an FFmpeg decoder: the bytes are copied
// into a block followed by FFmpeg's zeroed input padding, because the
// bitstream readers may read a little past the end of their input.
#pragma once

#include <stdint.h>

#include <vector>

#include "core/AVRef.h"

struct AVPacket;

class PaddedInput {
public:
    PaddedInput();
    ~PaddedInput();
    PaddedInput(const PaddedInput&) = delete;
    PaddedInput& operator=(const PaddedInput&) = delete;

    // A packet holding a padded copy of the bytes (no timestamps), valid until
    // the next call; NULL when no packet could be made.
    AVPacket* Fill(const uint8_t* data, int size);

private:
    std::vector<uint8_t> bytes;
    AVRef<AVPacket> packet;
};

// A zero-filled copy of the bytes with FFmpeg's input padding after them,
// allocated with av_mallocz as extradata must be; NULL when size is not
// positive or the block cannot be had.
uint8_t* CopyPaddedExtradata(const uint8_t* data, int size);

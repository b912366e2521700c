/*
 * Copies the caller's bytes into blocks that end in zeroed FFmpeg padding: a vector reused for
 * each packet, or a new av_mallocz block for extradata.
 */
#include "media/PaddedInput.h"

#include <limits.h>
#include <string.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

PaddedInput::PaddedInput() : packet(av_packet_alloc()) {}

PaddedInput::~PaddedInput() = default;

AVPacket* PaddedInput::Fill(const uint8_t* data, int size) {
    // The size bound keeps size plus padding inside the int range.
    if (!packet || !data || size <= 0 || size > INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE)
        return nullptr;
    bytes.assign((size_t)size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    memcpy(bytes.data(), data, (size_t)size);
    // The packet is reset and pointed at the vector without owning it, so it stays valid only
    // until the next Fill reassigns the bytes.
    av_packet_unref(packet.get());
    packet->data = bytes.data();
    packet->size = size;
    return packet.get();
}

uint8_t* CopyPaddedExtradata(const uint8_t* data, int size) {
    if (!data || size <= 0 || size > INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE)
        return nullptr;
    uint8_t* block = (uint8_t*)av_mallocz((size_t)size + AV_INPUT_BUFFER_PADDING_SIZE);
    if (block)
        memcpy(block, data, (size_t)size);
    return block;
}

// Owning holders for the FFmpeg objects of the stream decoders and savers: an
// AVRef frees its object with FFmpeg's own function when it goes or is reset,
// as CFRef does for CF objects. get() lends the object to FFmpeg's calls.
#pragma once

#include <stdint.h>

#include <memory>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
struct SwsContext;

template <class T>
struct AVFree;

// avcodec_free_context: the context and the extradata it holds.
template <>
struct AVFree<AVCodecContext> {
    void operator()(AVCodecContext* context) const;
};

// av_frame_free: the frame and the buffers it references.
template <>
struct AVFree<AVFrame> {
    void operator()(AVFrame* frame) const;
};

// av_packet_free.
template <>
struct AVFree<AVPacket> {
    void operator()(AVPacket* packet) const;
};

// swr_free.
template <>
struct AVFree<SwrContext> {
    void operator()(SwrContext* resampler) const;
};

// sws_freeContext.
template <>
struct AVFree<SwsContext> {
    void operator()(SwsContext* scaler) const;
};

// av_free: a block from av_malloc.
template <>
struct AVFree<uint8_t> {
    void operator()(uint8_t* block) const;
};

template <class T>
using AVRef = std::unique_ptr<T, AVFree<T>>;

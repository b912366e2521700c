// Owning holders of FFmpeg's objects: each frees its object with the
// function FFmpeg has for it, so that no code frees one by hand.
#pragma once

#include <stdint.h>

#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// Frees with a function that takes the pointer's address.
template <typename T, void (*Free)(T**)>
struct FreeAt {
    void operator()(T* p) const { Free(&p); }
};

// Frees with a function that takes the pointer.
template <typename T, void (*Free)(T*)>
struct FreeThis {
    void operator()(T* p) const { Free(p); }
};

using FramePtr = std::unique_ptr<AVFrame, FreeAt<AVFrame, av_frame_free>>;
using PacketPtr = std::unique_ptr<AVPacket, FreeAt<AVPacket, av_packet_free>>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, FreeAt<AVCodecContext, avcodec_free_context>>;
using CodecParametersPtr = std::unique_ptr<AVCodecParameters, FreeAt<AVCodecParameters, avcodec_parameters_free>>;
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, FreeAt<AVFilterGraph, avfilter_graph_free>>;
using FilterInOutPtr = std::unique_ptr<AVFilterInOut, FreeAt<AVFilterInOut, avfilter_inout_free>>;
using ResamplerPtr = std::unique_ptr<SwrContext, FreeAt<SwrContext, swr_free>>;
using ScalerPtr = std::unique_ptr<SwsContext, FreeThis<SwsContext, sws_freeContext>>;
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, FreeThis<AVAudioFifo, av_audio_fifo_free>>;
using MemoryPtr = std::unique_ptr<uint8_t, FreeThis<void, av_free>>;

// An opened input (avformat_open_input): closed with the input.
using InputContextPtr = std::unique_ptr<AVFormatContext, FreeAt<AVFormatContext, avformat_close_input>>;

// An output: its file, when still open, is closed with it.
struct OutputContextFree {
    void operator()(AVFormatContext* fmt) const {
        if (fmt->pb)
            avio_closep(&fmt->pb);
        avformat_free_context(fmt);
    }
};
using OutputContextPtr = std::unique_ptr<AVFormatContext, OutputContextFree>;
// An output that writes through a writer of our own (its pb, an
// IoContextPtr freed after it): freed without touching the writer.
using MuxerPtr = std::unique_ptr<AVFormatContext, FreeThis<AVFormatContext, avformat_free_context>>;

// A reader of our own (avio_alloc_context): its buffer is freed with it.
struct IoContextFree {
    void operator()(AVIOContext* io) const {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
using IoContextPtr = std::unique_ptr<AVIOContext, IoContextFree>;

// Option pairs for an open call, freed with what the call left in them.
class Dictionary {
public:
    Dictionary() = default;
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;
    ~Dictionary() { av_dict_free(&dict_); }

    AVDictionary** Address() { return &dict_; }
    int Count() const { return av_dict_count(dict_); }

private:
    AVDictionary* dict_ = nullptr;
};

// A channel layout that owns what it holds (a custom order's map).
class ChannelLayout {
public:
    ChannelLayout() = default;
    ChannelLayout(const ChannelLayout&) = delete;
    ChannelLayout& operator=(const ChannelLayout&) = delete;
    ~ChannelLayout() { Clear(); }

    AVChannelLayout* Get() { return &layout_; }
    void Clear() { av_channel_layout_uninit(&layout_); }

private:
    AVChannelLayout layout_{};
};

// The packets that came out of one encoder call, in their order.
using PacketList = std::vector<PacketPtr>;

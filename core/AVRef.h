// Owning holders of FFmpeg objects for the code that links FFmpeg (the engine
// and the media folder): each frees its object with FFmpeg's own function when
// it goes or is reset, as CFRef does for CF objects; get() lends the object to
// FFmpeg's calls. Header-only, so that core itself neither compiles against
// nor links FFmpeg.
#pragma once

#include <stdint.h>
#include <string.h>

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// FFmpeg's free function for each type an AVRef holds: a codec context goes
// with its extradata, a frame with the buffers it references; a uint8_t block
// is one from av_malloc.
inline void AVRelease(AVCodecContext* context) { avcodec_free_context(&context); }
inline void AVRelease(AVFrame* frame) { av_frame_free(&frame); }
inline void AVRelease(AVPacket* packet) { av_packet_free(&packet); }
inline void AVRelease(SwrContext* resampler) { swr_free(&resampler); }
inline void AVRelease(SwsContext* scaler) { sws_freeContext(scaler); }
inline void AVRelease(uint8_t* block) { av_free(block); }

template <class T>
struct AVFree {
    void operator()(T* object) const { AVRelease(object); }
};

template <class T>
using AVRef = std::unique_ptr<T, AVFree<T>>;

// An opened input (avformat_open_input), closed with avformat_close_input.
struct AVInputClose {
    void operator()(AVFormatContext* input) const { avformat_close_input(&input); }
};
using AVInputRef = std::unique_ptr<AVFormatContext, AVInputClose>;

// An output (avformat_alloc_output_context2), freed with its streams; a file
// still open in pb is closed first. Where the close's result counts (it
// flushes what the trailer left), call avio_closep before the holder goes; an
// I/O context of the caller's is taken out of pb first.
struct AVOutputFree {
    void operator()(AVFormatContext* output) const {
        if (output->pb)
            avio_closep(&output->pb);
        avformat_free_context(output);
    }
};
using AVOutputRef = std::unique_ptr<AVFormatContext, AVOutputFree>;

// The planes of one picture from av_image_alloc: one block, which the first
// plane starts, freed with av_freep.
class AVImage {
public:
    AVImage() = default;
    AVImage(const AVImage&) = delete;
    AVImage& operator=(const AVImage&) = delete;
    ~AVImage() { Free(); }

    // Planes of the size and pixel format with packed rows (alignment 1): the
    // block's size, or FFmpeg's code with nothing held.
    int Alloc(int width, int height, AVPixelFormat format) {
        Free();
        const int size = av_image_alloc(planes, lines, width, height, format, 1);
        if (size < 0)
            Forget();  // FFmpeg freed what it made
        return size;
    }
    void Free() {
        av_freep(&planes[0]);
        Forget();
    }

    // nullptr planes and zero lines when nothing is held.
    uint8_t* const* Planes() const { return planes; }
    const int* Lines() const { return lines; }

private:
    void Forget() {
        memset(planes, 0, sizeof planes);
        memset(lines, 0, sizeof lines);
    }

    uint8_t* planes[4] = {};
    int lines[4] = {};
};

// A channel layout that owns what it holds (a custom order's map), which
// av_channel_layout_uninit frees.
class AVLayout {
public:
    AVLayout() = default;
    AVLayout(const AVLayout&) = delete;
    AVLayout& operator=(const AVLayout&) = delete;
    ~AVLayout() { Clear(); }

    AVChannelLayout* get() { return &layout; }
    const AVChannelLayout* get() const { return &layout; }
    // Back to an empty layout.
    void Clear() { av_channel_layout_uninit(&layout); }

private:
    AVChannelLayout layout{};
};

// One picture converted by libswscale, at its own size, into packed pixels of
// four bytes (RGBA, BGRA, ...): rows of width * 4 bytes, top row first, no
// padding between rows. The scaler writes into a picture laid out with
// FFmpeg's alignment and padding, never into a block of exactly width *
// height * 4 bytes: its vector code stores past the end of a row, and past
// the last row, by up to a few dozen bytes. The packed pixels are that
// picture itself when its rows carry no padding, else a copy of its rows.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

struct SwsContext;

class PackedPicture {
public:
    PackedPicture() = default;
    PackedPicture(const PackedPicture&) = delete;
    PackedPicture& operator=(const PackedPicture&) = delete;
    ~PackedPicture() = default;

    // Converts in into format, a packed format of four bytes per pixel, with
    // the scaler's flags (SWS_BICUBIC, ...); the scaler is kept for the next
    // picture. false, with no picture held, when in is empty or the picture
    // cannot be made (out of memory, a format the scaler does not take).
    bool Convert(const AVFrame* in, AVPixelFormat format, int flags);
    // Frees the picture; nothing without one.
    void Release();

    // The packed pixels, Size() bytes; nullptr without a picture.
    uint8_t* Pixels() { return pixels_; }
    const uint8_t* Pixels() const { return pixels_; }
    size_t Size() const { return size_t(width_) * size_t(height_) * 4; }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    struct ScalerFree {
        void operator()(SwsContext* scaler) const;
    };
    struct FrameFree {
        void operator()(AVFrame* frame) const;
    };
    struct BlockFree {
        void operator()(uint8_t* block) const;
    };

    std::unique_ptr<SwsContext, ScalerFree> scaler_;
    std::unique_ptr<AVFrame, FrameFree> scaled_;  // the scaler's output, padded
    std::unique_ptr<uint8_t, BlockFree> packed_;  // its rows without padding, when it has some
    uint8_t* pixels_ = nullptr;                   // scaled_'s or packed_'s
    int width_ = 0, height_ = 0;
};

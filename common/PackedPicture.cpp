/*
 * Converts a frame with libswscale into packed four-byte pixels, keeping the scaler and the output
 * frame between calls. Convert always releases the previous picture first. It then scales into a
 * padded frame, and either points at that frame's rows or copies them into a tight block.
 */
#include "common/PackedPicture.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

void PackedPicture::ScalerFree::operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
void PackedPicture::FrameFree::operator()(AVFrame* frame) const { av_frame_free(&frame); }
void PackedPicture::BlockFree::operator()(uint8_t* block) const { av_free(block); }

void PackedPicture::Release() {
    // scaled_ itself is kept for reuse; only its buffers are dropped, so the next Convert gets
    // fresh ones.
    if (scaled_)
        av_frame_unref(scaled_.get());
    packed_.reset();
    pixels_ = nullptr;
    width_ = height_ = 0;
}

bool PackedPicture::Convert(const AVFrame* in, AVPixelFormat format, int flags) {
    Release();
    const int w = in ? in->width : 0, h = in ? in->height : 0;
    // av_image_check_size rejects sizes too large for FFmpeg's picture arithmetic, which also
    // keeps row = w * 4 below within int range.
    if (w <= 0 || h <= 0 || av_image_check_size(unsigned(w), unsigned(h), 0, nullptr) < 0)
        return false;
    // sws_getCachedContext gives back the old scaler when size, formats and flags match, and
    // otherwise frees it and makes a new one; releasing first hands it that ownership.
    scaler_.reset(sws_getCachedContext(scaler_.release(), w, h, AVPixelFormat(in->format), w, h, format, flags, nullptr,
                                       nullptr, nullptr));
    if (!scaler_)
        return false;
    if (!scaled_)
        scaled_.reset(av_frame_alloc());
    if (!scaled_)
        return false;
    AVFrame* out = scaled_.get();
    out->format = format;
    out->width = w;
    out->height = h;
    // Alignment 0: FFmpeg's own for this processor, with its padding after the last row.
    if (av_frame_get_buffer(out, 0) < 0 ||
        sws_scale(scaler_.get(), in->data, in->linesize, 0, h, out->data, out->linesize) != h) {
        av_frame_unref(out);
        return false;
    }
    const int row = w * 4;
    // Without padding (say w = 64: row 256, linesize 256), the frame's own buffer is the packed
    // picture and stays referenced until Release.
    if (out->linesize[0] == row) {
        pixels_ = out->data[0];
    } else {
        // Otherwise (say a row of 400 bytes with a larger linesize), the rows are copied into a
        // tight row * h block and the frame's buffer is dropped at once.
        const size_t size = size_t(row) * size_t(h);
        packed_.reset(static_cast<uint8_t*>(av_malloc(size)));
        if (!packed_) {
            av_frame_unref(out);
            return false;
        }
        av_image_copy_plane(packed_.get(), row, out->data[0], out->linesize[0], row, h);
        av_frame_unref(out);
        pixels_ = packed_.get();
    }
    // Width and height are set only on success, so Size() is 0 after any failure.
    width_ = w;
    height_ = h;
    return true;
}

// Turns decoded pictures into output pictures through an FFmpeg filter
// graph: an optional quarter turn, scaling to fit the output frame with the
// aspect ratio kept, centred on black, yuv420p. The graph is rebuilt
// whenever the input's size or format changes; a picture that needs none of
// it is passed on as it is.
#pragma once

#include <stdint.h>

#include "FFmpegHolders.h"

class PictureFitter {
public:
    PictureFitter(int width, int height, int transpose) : width_(width), height_(height), transpose_(transpose) {}
    PictureFitter(const PictureFitter&) = delete;
    PictureFitter& operator=(const PictureFitter&) = delete;
    ~PictureFitter() = default;

    int Transpose() const { return transpose_; }

    // Whether in already is the output picture of a fit to width x height
    // with the turn: it is then passed on as it is.
    static bool PassesAsItIs(const AVFrame* in, int width, int height, int transpose);
    // A reference of in as the output picture it already is (square pixels).
    static bool PassOn(const AVFrame* in, AVFrame* out);

    // The fitted picture of in, into out (unreferenced first); false on failure.
    bool Fit(const AVFrame* in, AVFrame* out);

private:
    bool Build(const AVFrame* in);

    int width_, height_, transpose_;
    FilterGraphPtr graph_;
    AVFilterContext* src_ = nullptr;  // the graph's
    AVFilterContext* sink_ = nullptr;
    int inWidth_ = 0, inHeight_ = 0, inFormat_ = -1;
    int64_t count_ = 0;
};

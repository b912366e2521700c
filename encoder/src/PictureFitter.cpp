/*
 * Fit passes a picture that is already at the output size, in yuv420p and unturned, straight
 * through by reference. Any other picture goes through a filter graph that Build makes for the
 * input's size and format. Fit rebuilds that graph when a picture differs in either. Each picture
 * is pushed into the buffer source with a running pts and read straight back from the sink, one in
 * and one out. A failed build drops the graph, so the next picture tries a fresh build.
 */
#include "PictureFitter.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/pixdesc.h>
}

#include <stdio.h>

bool PictureFitter::Build(const AVFrame* in) {
    src_ = sink_ = nullptr;
    graph_.reset(avfilter_graph_alloc());
    if (!graph_)
        return false;
    // Pictures are filtered one at a time; extra threads would only cost.
    graph_->nb_threads = 1;
    char args[256];
    // A sample aspect ratio whose numerator is 0 or less is taken as square pixels, so the buffer
    // source always gets a valid pixel_aspect.
    AVRational sar = in->sample_aspect_ratio.num > 0 ? in->sample_aspect_ratio : AVRational{1, 1};
    // The time base only has to be valid: the pictures are numbered by count_, and no filter in
    // the chain uses time.
    snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/30:pixel_aspect=%d/%d", in->width, in->height,
             in->format, sar.num, sar.den);
    if (avfilter_graph_create_filter(&src_, avfilter_get_by_name("buffer"), "in", args, nullptr, graph_.get()) < 0 ||
        avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                     graph_.get()) < 0)
        return false;

    char chain[512];
    // The turn comes first, so the fit is made to the turned size. For example, 640x480 into
    // 1280x720 scales to 960x720 and pads 160 black columns on each side.
    snprintf(chain, sizeof chain,
             "%s%sscale=w=%d:h=%d:force_original_aspect_ratio=decrease:force_divisible_by=2:flags=bicubic,"
             "format=yuv420p,pad=w=%d:h=%d:x=(ow-iw)/2:y=(oh-ih)/2:color=black,setsar=1",
             transpose_ == 1   ? "transpose=dir=clock"
             : transpose_ == 2 ? "transpose=dir=cclock"
                               : "",
             transpose_ == 1 || transpose_ == 2 ? "," : "", width_, height_, width_, height_);
    FilterInOutPtr outputs(avfilter_inout_alloc()), inputs(avfilter_inout_alloc());
    if (!outputs || !inputs)
        return false;
    // outputs is the source's open pad that feeds the start of the chain; inputs is the sink's pad
    // that takes its end.
    outputs->name = av_strdup("in");
    outputs->filter_ctx = src_;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink_;
    // The parse takes the lists and gives back what it did not use.
    AVFilterInOut* ins = inputs.release();
    AVFilterInOut* outs = outputs.release();
    int parsed = avfilter_graph_parse_ptr(graph_.get(), chain, &ins, &outs, nullptr);
    // The lists go back under their holders, so whatever the parse left is freed on every path.
    inputs.reset(ins);
    outputs.reset(outs);
    if (parsed < 0 || avfilter_graph_config(graph_.get(), nullptr) < 0)
        return false;
    // These are kept so that Fit can see when a later picture needs a new graph.
    inWidth_ = in->width;
    inHeight_ = in->height;
    inFormat_ = in->format;
    return true;
}

bool PictureFitter::PassesAsItIs(const AVFrame* in, int width, int height, int transpose) {
    return transpose != 1 && transpose != 2 && in->width == width && in->height == height &&
           in->format == AV_PIX_FMT_YUV420P;
}

bool PictureFitter::PassOn(const AVFrame* in, AVFrame* out) {
    av_frame_unref(out);
    if (av_frame_ref(out, in) < 0)
        return false;
    // This matches the setsar=1 at the end of the graph's chain.
    out->sample_aspect_ratio = AVRational{1, 1};
    return true;
}

bool PictureFitter::Fit(const AVFrame* in, AVFrame* out) {
    av_frame_unref(out);
    // A picture that already is an output picture comes out of the graph as
    // a copy of the same pixels: it is passed on as it is instead.
    if (PassesAsItIs(in, width_, height_, transpose_))
        return PassOn(in, out);
    if (!graph_ || in->width != inWidth_ || in->height != inHeight_ || in->format != inFormat_) {
        if (!Build(in)) {
            // Dropping the graph means a half-made one is never used, and the next picture builds
            // a new graph.
            graph_.reset();
            inFormat_ = -1;
            return false;
        }
    }
    // The clone takes the pts, so the caller's frame is left as it was. With KEEP_REF the source
    // takes its own reference, and copy is freed here.
    FramePtr copy(av_frame_clone(in));
    if (!copy)
        return false;
    copy->pts = count_++;
    if (av_buffersrc_add_frame_flags(src_, copy.get(), AV_BUFFERSRC_FLAG_KEEP_REF) < 0)
        return false;
    // Each filter gives one picture for each picture it gets, so the sink has one ready at once.
    return av_buffersink_get_frame(sink_, out) >= 0;
}

#include "MediaInput.h"

#include "StopSignal.h"

namespace {

// A stream that keeps failing to decode is given up: the rest is padding.
constexpr int kMaxDecodeErrors = 200;

}  // namespace

MediaInput::~MediaInput() {
    avcodec_free_context(&dec_);
    avformat_close_input(&fmt_);
    av_packet_free(&pkt_);
}

bool MediaInput::Open(const std::string& utf8Path, AVMediaType type, int64_t startUs, StopSignal* stop) {
    if (utf8Path.empty())
        return false;
    fmt_ = avformat_alloc_context();
    pkt_ = av_packet_alloc();
    if (!fmt_ || !pkt_)
        return false;
    fmt_->interrupt_callback = stop->InterruptCallback();
    if (avformat_open_input(&fmt_, utf8Path.c_str(), nullptr, nullptr) < 0)
        return false;  // avformat_open_input freed the context
    if (avformat_find_stream_info(fmt_, nullptr) < 0)
        return false;
    const AVCodec* codec = nullptr;
    index_ = av_find_best_stream(fmt_, type, -1, -1, &codec, 0);
    if (index_ < 0 || !codec)
        return false;
    AVStream* st = fmt_->streams[index_];
    for (unsigned i = 0; i < fmt_->nb_streams; i++)
        if (int(i) != index_)
            fmt_->streams[i]->discard = AVDISCARD_ALL;
    dec_ = avcodec_alloc_context3(codec);
    if (!dec_ || avcodec_parameters_to_context(dec_, st->codecpar) < 0)
        return false;
    dec_->pkt_timebase = st->time_base;
    // Audio decodes in no time; pictures use the cores (FFmpeg picks the count).
    // Decoder threads cost more to start than small pictures take to decode:
    // only big pictures get a few (a recording is cut into many short files).
    const AVCodecParameters* par = st->codecpar;
    dec_->thread_count = type == AVMEDIA_TYPE_VIDEO && int64_t(par->width) * par->height >= 640 * 480 ? 4 : 1;
    if (avcodec_open2(dec_, codec, nullptr) < 0)
        return false;
    timeBase_ = st->time_base;
    origin_ = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    if (startUs > 0) {
        int64_t target = origin_ + av_rescale_q(startUs, AVRational{1, 1000000}, timeBase_);
        // A failed seek leaves the file at its start: decoding on still finds the spot.
        av_seek_frame(fmt_, index_, target, AVSEEK_FLAG_BACKWARD);
    }
    return true;
}

bool MediaInput::Decode(AVFrame* frame) {
    if (!dec_)
        return false;
    av_frame_unref(frame);
    for (;;) {
        int ret = avcodec_receive_frame(dec_, frame);
        if (ret >= 0)
            return true;
        if (ret == AVERROR_EOF)
            return false;
        if (ret != AVERROR(EAGAIN) && ++errors_ > kMaxDecodeErrors)
            return false;
        if (drained_)
            return false;
        ret = av_read_frame(fmt_, pkt_);
        if (ret == AVERROR_EXIT)
            return false;  // stopped
        if (ret < 0) {
            drained_ = true;
            avcodec_send_packet(dec_, nullptr);
            continue;
        }
        if (pkt_->stream_index == index_) {
            ret = avcodec_send_packet(dec_, pkt_);
            if (ret < 0 && ret != AVERROR(EAGAIN) && ++errors_ > kMaxDecodeErrors) {
                av_packet_unref(pkt_);
                return false;
            }
        }
        av_packet_unref(pkt_);
    }
}

int64_t MediaInput::FrameTimeUs(const AVFrame* frame) const {
    int64_t ts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    if (ts == AV_NOPTS_VALUE)
        return AV_NOPTS_VALUE;
    return av_rescale_q(ts - origin_, timeBase_, AVRational{1, 1000000});
}

#include "MovieWriter.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <stdio.h>

#include <utility>

#include "EncodeAndWrite.h"
#include "H264Level.h"
#include "StopSignal.h"

MovieWriter::~MovieWriter() {
    avcodec_free_context(&venc_);
    avcodec_free_context(&aenc_);
    av_packet_free(&pkt_);
    av_frame_free(&vframe_);
    if (fmt_) {
        if (fmt_->pb)
            avio_closep(&fmt_->pb);
        avformat_free_context(fmt_);
    }
}

bool MovieWriter::OpenVideo(const MovieVideoSettings& s) {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        return false;
    venc_ = avcodec_alloc_context3(codec);
    if (!venc_)
        return false;
    venc_->width = s.width;
    venc_->height = s.height;
    venc_->pix_fmt = AV_PIX_FMT_YUV420P;
    venc_->sample_aspect_ratio = AVRational{1, 1};
    venc_->time_base = AVRational{1, kFps};
    venc_->framerate = AVRational{kFps, 1};
    venc_->thread_count = s.threads;
    // The level asked for is the least one: a larger picture declares the level it needs.
    if (s.level > 0)
        venc_->level = H264LevelFor(s.level, s.width, s.height, kFps);
    if (fmt_->oformat->flags & AVFMT_GLOBALHEADER)
        venc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* opts = nullptr;
    if (!s.preset.empty())
        av_dict_set(&opts, "preset", s.preset.c_str(), 0);
    if (!s.profile.empty())
        av_dict_set(&opts, "profile", s.profile.c_str(), 0);
    if (!s.crf.empty())
        av_dict_set(&opts, "crf", s.crf.c_str(), 0);
    int ret = avcodec_open2(venc_, codec, &opts);
    // An option the encoder did not take (a misspelt preset, say) is a failure, not a default.
    bool unused = av_dict_count(opts) > 0;
    av_dict_free(&opts);
    if (ret < 0 || unused)
        return false;
    vst_ = avformat_new_stream(fmt_, nullptr);
    if (!vst_ || avcodec_parameters_from_context(vst_->codecpar, venc_) < 0)
        return false;
    vst_->time_base = venc_->time_base;
    vst_->avg_frame_rate = venc_->framerate;
    vframe_ = av_frame_alloc();
    return vframe_ != nullptr;
}

bool MovieWriter::OpenAudio(const MovieAudioSettings& s) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec)
        return false;
    aenc_ = avcodec_alloc_context3(codec);
    if (!aenc_)
        return false;
    aenc_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    aenc_->sample_rate = s.sampleRate;
    av_channel_layout_default(&aenc_->ch_layout, s.channels);
    aenc_->bit_rate = 64000LL * s.channels;
    aenc_->profile = FF_PROFILE_AAC_LOW;
    aenc_->time_base = AVRational{1, s.sampleRate};
    if (fmt_->oformat->flags & AVFMT_GLOBALHEADER)
        aenc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(aenc_, codec, nullptr) < 0)
        return false;
    ast_ = avformat_new_stream(fmt_, nullptr);
    if (!ast_ || avcodec_parameters_from_context(ast_->codecpar, aenc_) < 0)
        return false;
    ast_->time_base = aenc_->time_base;
    audioTimeBase_ = aenc_->time_base;
    return true;
}

bool MovieWriter::Open(const std::string& utf8Path, const MovieVideoSettings* video, const MovieAudioSettings* audio,
                       StopSignal* stop) {
    stop_ = stop;
    if (avformat_alloc_output_context2(&fmt_, nullptr, "mp4", nullptr) < 0)
        return false;
    pkt_ = av_packet_alloc();
    if (!pkt_)
        return false;
    if (video && !OpenVideo(*video))
        return false;
    if (audio && !OpenAudio(*audio))
        return false;
    AVIOInterruptCB cb = stop->InterruptCallback();
    fmt_->interrupt_callback = cb;
    if (avio_open2(&fmt_->pb, utf8Path.c_str(), AVIO_FLAG_WRITE, &cb, nullptr) < 0)
        return false;
    if (avformat_write_header(fmt_, nullptr) < 0)
        return false;
    headerWritten_ = true;
    return true;
}

bool MovieWriter::Encode(AVCodecContext* enc, AVStream* st, const AVFrame* frame) {
    AVIOInterruptCB interrupt = stop_ ? stop_->InterruptCallback() : AVIOInterruptCB{nullptr, nullptr};
    return EncodeAndWrite(enc, fmt_, st, pkt_, frame, &interrupt, st == vst_ ? &framesWritten_ : nullptr);
}

bool MovieWriter::WriteVideo(const AVFrame* picture, int64_t index) {
    if (!venc_)
        return false;
    // A new reference: the same picture may be sent again for later numbers.
    av_frame_unref(vframe_);
    if (av_frame_ref(vframe_, picture) < 0)
        return false;
    vframe_->pts = index;
    vframe_->pict_type = AV_PICTURE_TYPE_NONE;
    return Encode(venc_, vst_, vframe_);
}

int MovieWriter::AudioFrameSize() const { return aenc_ && aenc_->frame_size > 0 ? aenc_->frame_size : 1024; }

bool MovieWriter::EncodeAudio(AVFrame* samples, PacketList* packets) {
    if (!aenc_)
        return false;
    samples->pts = audioPts_;
    audioPts_ += samples->nb_samples;
    if (avcodec_send_frame(aenc_, samples) < 0)
        return false;
    for (;;) {
        PacketPtr pkt(av_packet_alloc());
        if (!pkt)
            return false;
        int ret = avcodec_receive_packet(aenc_, pkt.get());
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
            return true;
        if (ret < 0)
            return false;
        packets->push_back(std::move(pkt));
    }
}

bool MovieWriter::WriteAudio(PacketList& packets) {
    if (!ast_)
        return false;
    // As EncodeAndWrite does: rescaled to the stream, a stop between two packets.
    for (PacketPtr& pkt : packets) {
        if (stop_ && stop_->Raised())
            return false;
        av_packet_rescale_ts(pkt.get(), audioTimeBase_, ast_->time_base);
        pkt->stream_index = ast_->index;
        if (av_interleaved_write_frame(fmt_, pkt.get()) < 0)
            return false;
    }
    return true;
}

bool MovieWriter::Finish() {
    if (!headerWritten_)
        return false;
    if (venc_ && !Encode(venc_, vst_, nullptr))
        return false;
    if (aenc_ && !Encode(aenc_, ast_, nullptr))
        return false;
    if (av_write_trailer(fmt_) < 0)
        return false;
    avio_flush(fmt_->pb);
    if (fmt_->pb->error < 0)
        return false;  // a write failed (a full disk, say)
    finalBytes_ = avio_tell(fmt_->pb);
    return avio_closep(&fmt_->pb) >= 0;
}

int64_t MovieWriter::BytesWritten() const { return fmt_ && fmt_->pb ? avio_tell(fmt_->pb) : finalBytes_; }

#include "MovieWriter.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <stdio.h>

#include <utility>

#include "EncodeAndWrite.h"
#include "EncoderResult.h"
#include "H264Level.h"
#include "StopSignal.h"

bool MovieWriter::OpenVideo(const MovieVideoSettings& s) {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        return false;
    venc_.reset(avcodec_alloc_context3(codec));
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
    Dictionary opts;
    if (!s.preset.empty())
        av_dict_set(opts.Address(), "preset", s.preset.c_str(), 0);
    if (!s.profile.empty())
        av_dict_set(opts.Address(), "profile", s.profile.c_str(), 0);
    if (!s.crf.empty())
        av_dict_set(opts.Address(), "crf", s.crf.c_str(), 0);
    // An option the encoder did not take (a misspelt preset, say) is a failure, not a default.
    if (avcodec_open2(venc_.get(), codec, opts.Address()) < 0 || opts.Count() > 0)
        return false;
    vst_ = avformat_new_stream(fmt_.get(), nullptr);
    if (!vst_ || avcodec_parameters_from_context(vst_->codecpar, venc_.get()) < 0)
        return false;
    vst_->time_base = venc_->time_base;
    vst_->avg_frame_rate = venc_->framerate;
    vframe_.reset(av_frame_alloc());
    return vframe_ != nullptr;
}

bool MovieWriter::OpenAudio(const MovieSoundStream& sound) {
    ast_ = avformat_new_stream(fmt_.get(), nullptr);
    if (!ast_ || avcodec_parameters_copy(ast_->codecpar, sound.parameters.get()) < 0)
        return false;
    ast_->time_base = sound.timeBase;
    audioTimeBase_ = sound.timeBase;
    return true;
}

bool MovieWriter::GlobalHeaders() {
    const AVOutputFormat* mp4 = av_guess_format("mp4", nullptr, nullptr);
    return mp4 && (mp4->flags & AVFMT_GLOBALHEADER);
}

int MovieWriter::Open(const std::string& utf8Path, const MovieVideoSettings* video, const MovieSoundStream* sound,
                      StopSignal* stop) {
    stop_ = stop;
    AVFormatContext* fmt = nullptr;
    int made = avformat_alloc_output_context2(&fmt, nullptr, "mp4", nullptr);
    fmt_.reset(fmt);
    if (made < 0)
        return QZENC_ERR_MEMORY;
    pkt_.reset(av_packet_alloc());
    if (!pkt_)
        return QZENC_ERR_MEMORY;
    if (video && !OpenVideo(*video))
        return QZENC_ERR_ENCODE;
    if (sound && !OpenAudio(*sound))
        return QZENC_ERR_ENCODE;
    AVIOInterruptCB cb = stop->InterruptCallback();
    fmt_->interrupt_callback = cb;
    if (avio_open2(&fmt_->pb, utf8Path.c_str(), AVIO_FLAG_WRITE, &cb, nullptr) < 0)
        return QZENC_ERR_OUTPUT;
    if (avformat_write_header(fmt_.get(), nullptr) < 0)
        return QZENC_ERR_OUTPUT;
    headerWritten_ = true;
    return 0;
}

bool MovieWriter::Encode(AVCodecContext* enc, AVStream* st, const AVFrame* frame) {
    AVIOInterruptCB interrupt = stop_ ? stop_->InterruptCallback() : AVIOInterruptCB{nullptr, nullptr};
    return EncodeAndWrite(enc, fmt_.get(), st, pkt_.get(), frame, &interrupt, st == vst_ ? &framesWritten_ : nullptr);
}

bool MovieWriter::WriteVideo(const AVFrame* picture, int64_t index) {
    if (!venc_)
        return false;
    // A new reference: the same picture may be sent again for later numbers.
    av_frame_unref(vframe_.get());
    if (av_frame_ref(vframe_.get(), picture) < 0)
        return false;
    vframe_->pts = index;
    vframe_->pict_type = AV_PICTURE_TYPE_NONE;
    return Encode(venc_.get(), vst_, vframe_.get());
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
        if (av_interleaved_write_frame(fmt_.get(), pkt.get()) < 0)
            return false;
    }
    return true;
}

bool MovieWriter::Finish(PacketList& soundTail) {
    if (!headerWritten_)
        return false;
    if (venc_ && !Encode(venc_.get(), vst_, nullptr))
        return false;
    if (ast_ && !WriteAudio(soundTail))
        return false;
    if (av_write_trailer(fmt_.get()) < 0)
        return false;
    avio_flush(fmt_->pb);
    if (fmt_->pb->error < 0)
        return false;  // a write failed (a full disk, say)
    finalBytes_ = avio_tell(fmt_->pb);
    return avio_closep(&fmt_->pb) >= 0;
}

int64_t MovieWriter::BytesWritten() const { return fmt_ && fmt_->pb ? avio_tell(fmt_->pb) : finalBytes_; }

/*
 * Builds the MP4 movie in steps. Open makes the muxer, the libx264 encoder with its stream, and a
 * stream for the sound encoder's finished packets. It then makes the partial file and its writer
 * and writes the header. WriteVideo and WriteAudio add pictures and packets in the order the
 * caller chooses. Finish drains the encoder, writes the sound's last packets and the trailer, and
 * closes the file. Each failure goes through Failed or failure_.Set, so Failure tells the step it
 * happened in; an error met once the stop is raised is told as a stop instead.
 */
#include "MovieWriter.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <stdio.h>

#include <utility>

#include "EncodeAndWrite.h"
#include "common/ErrorText.h"
#include "FaultPoint.h"
#include "H264Level.h"
#include "PartialMovie.h"
#include "StopSignal.h"

int MovieWriter::Failed(const char* step, int error, int otherwise) {
    return Failed(step, error, otherwise, FFmpegErrorText(error));
}

int MovieWriter::Failed(const char* step, int error, int otherwise, std::string text) {
    // Checked first: an I/O call that the stop's interrupt ended fails with an FFmpeg error, and
    // without this it would be kept as a real failure.
    if (stop_ && stop_->Raised())
        return QZENC_ERR_STOPPED;
    return failure_.Set(step, FFmpegResult(error, otherwise), std::move(text));
}

int MovieWriter::OpenVideo(const MovieVideoSettings& s) {
    const char* step = "movie encoders";
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        return failure_.Set(step, QZENC_ERR_ENCODE);
    venc_.reset(avcodec_alloc_context3(codec));
    if (!venc_)
        return failure_.Set(step, QZENC_ERR_MEMORY);
    venc_->width = s.width;
    venc_->height = s.height;
    venc_->pix_fmt = AV_PIX_FMT_YUV420P;
    venc_->sample_aspect_ratio = AVRational{1, 1};
    // The time base is one picture long, so a picture's pts is simply its number.
    venc_->time_base = AVRational{1, kFps};
    venc_->framerate = AVRational{kFps, 1};
    venc_->thread_count = s.threads;
    // The level asked for is the least one: a larger picture declares the level it needs.
    if (s.level > 0)
        venc_->level = H264LevelFor(s.level, s.width, s.height, kFps);
    // Must be set before avcodec_open2, so that the encoder puts its headers in extradata, which
    // avcodec_parameters_from_context then copies to the stream.
    if (fmt_->oformat->flags & AVFMT_GLOBALHEADER)
        venc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Dictionary opts;
    if (!s.preset.empty())
        av_dict_set(opts.Address(), "preset", s.preset.c_str(), 0);
    if (!s.profile.empty())
        av_dict_set(opts.Address(), "profile", s.profile.c_str(), 0);
    if (!s.crf.empty())
        av_dict_set(opts.Address(), "crf", s.crf.c_str(), 0);
    // avcodec_open2 removes from opts each option it takes and leaves the rest, which the Count
    // check below reads.
    if (int ret = avcodec_open2(venc_.get(), codec, opts.Address()); ret < 0)
        return Failed(step, ret, QZENC_ERR_ENCODE);
    // An option the encoder did not take (a misspelt preset, say) is a failure, not a default.
    if (opts.Count() > 0)
        return failure_.Set(step, QZENC_ERR_ENCODE);
    vst_ = avformat_new_stream(fmt_.get(), nullptr);
    if (!vst_)
        return failure_.Set(step, QZENC_ERR_MEMORY);
    // The encoder's extradata and final settings exist only once it is open, so they are copied
    // here and not earlier.
    if (int ret = avcodec_parameters_from_context(vst_->codecpar, venc_.get()); ret < 0)
        return Failed(step, ret, QZENC_ERR_ENCODE);
    vst_->time_base = venc_->time_base;
    vst_->avg_frame_rate = venc_->framerate;
    vframe_.reset(av_frame_alloc());
    return vframe_ ? 0 : failure_.Set(step, QZENC_ERR_MEMORY);
}

int MovieWriter::OpenAudio(const MovieSoundStream& sound) {
    const char* step = "movie encoders";
    ast_ = avformat_new_stream(fmt_.get(), nullptr);
    if (!ast_)
        return failure_.Set(step, QZENC_ERR_MEMORY);
    if (int ret = avcodec_parameters_copy(ast_->codecpar, sound.parameters.get()); ret < 0)
        return Failed(step, ret, QZENC_ERR_ENCODE);
    ast_->time_base = sound.timeBase;
    // Kept apart from ast_->time_base, which avformat_write_header may change; WriteSound rescales
    // each packet from this one.
    audioTimeBase_ = sound.timeBase;
    return 0;
}

bool MovieWriter::GlobalHeaders() {
    // Asked of the mp4 format itself, with no context, so the answer is there before any writer is
    // opened.
    const AVOutputFormat* mp4 = av_guess_format("mp4", nullptr, nullptr);
    return mp4 && (mp4->flags & AVFMT_GLOBALHEADER);
}

int MovieWriter::Open(const std::wstring& outPath, PartialMovie* file, const MovieVideoSettings* video,
                      const MovieSoundStream* sound, StopSignal* stop) {
    stop_ = stop;
    file_ = file;
    AVFormatContext* fmt = nullptr;
    int made = avformat_alloc_output_context2(&fmt, nullptr, "mp4", nullptr);
    // Held at once, so that a context that was made is freed even when a later step fails.
    fmt_.reset(fmt);
    if (made < 0)
        return Failed("output", made, QZENC_ERR_MEMORY);
    pkt_.reset(av_packet_alloc());
    if (!pkt_)
        return failure_.Set("output", QZENC_ERR_MEMORY);
    if (video)
        if (int result = OpenVideo(*video))
            return result;
    if (sound)
        if (int result = OpenAudio(*sound))
            return result;
    // Set before the header is written, so that every write of the muxer can be ended by the stop.
    fmt_->interrupt_callback = stop->InterruptCallback();
    std::string why;
    if (int ret = file->Create(outPath, &why); ret < 0)
        return Failed("output", ret, QZENC_ERR_OUTPUT, why);
    // Made after Create, which opens the handle that this writer's writes go to.
    io_ = file->Writer(stop);
    if (!io_)
        return failure_.Set("output", QZENC_ERR_MEMORY);
    fmt_->pb = io_.get();
    if (int ret = avformat_write_header(fmt_.get(), nullptr); ret < 0)
        return Failed("output", ret, QZENC_ERR_OUTPUT);
    // Finish refuses to write a trailer without this flag.
    headerWritten_ = true;
    return 0;
}

int MovieWriter::Encode(AVCodecContext* enc, AVStream* st, const AVFrame* frame, const char* step) {
    AVIOInterruptCB interrupt = stop_ ? stop_->InterruptCallback() : AVIOInterruptCB{nullptr, nullptr};
    EncodeFailure why;
    // Only the pictures' stream counts frames written. A failure while writing a packet becomes an
    // output failure; a failure while encoding becomes an encoder failure.
    if (EncodeAndWrite(enc, fmt_.get(), st, pkt_.get(), frame, &interrupt, st == vst_ ? &framesWritten_ : nullptr,
                       &why))
        return 0;
    return Failed(step, why.error, why.writing ? QZENC_ERR_OUTPUT : QZENC_ERR_ENCODE);
}

int MovieWriter::WriteVideo(const AVFrame* picture, int64_t index) {
    if (!venc_)
        return failure_.Set("writing", QZENC_ERR_ENCODE);
    // A new reference: the same picture may be sent again for later numbers.
    av_frame_unref(vframe_.get());
    if (int ret = av_frame_ref(vframe_.get(), picture); ret < 0)
        return Failed("writing", ret, QZENC_ERR_MEMORY);
    vframe_->pts = index;
    // Cleared so the encoder chooses each picture's type itself, instead of following a type the
    // frame already carries.
    vframe_->pict_type = AV_PICTURE_TYPE_NONE;
    return Encode(venc_.get(), vst_, vframe_.get(), "writing");
}

int MovieWriter::WriteSound(PacketList& packets, const char* step) {
    if (!ast_)
        return failure_.Set(step, QZENC_ERR_ENCODE);
    // As EncodeAndWrite does: rescaled to the stream, a stop between two packets.
    for (PacketPtr& pkt : packets) {
        if (stop_ && stop_->Raised())
            return QZENC_ERR_STOPPED;
        // Rescaled from the encoder's time base to the stream's, as the muxer left it after the
        // header.
        av_packet_rescale_ts(pkt.get(), audioTimeBase_, ast_->time_base);
        pkt->stream_index = ast_->index;
        // A test build's disk is full here.
        int ret = FaultAt(step) ? AVERROR(ENOSPC) : av_interleaved_write_frame(fmt_.get(), pkt.get());
        if (ret < 0)
            return Failed(step, ret, QZENC_ERR_OUTPUT);
    }
    return 0;
}

int MovieWriter::Finish(PacketList& soundTail) {
    const char* step = "finishing";
    if (!headerWritten_)
        return failure_.Set(step, QZENC_ERR_OUTPUT);
    if (venc_)
        if (int result = Encode(venc_.get(), vst_, nullptr, step))
            return result;
    if (ast_)
        if (int result = WriteSound(soundTail, step))
            return result;
    if (int ret = av_write_trailer(fmt_.get()); ret < 0)
        return Failed(step, ret, QZENC_ERR_OUTPUT);
    // Writes are buffered, so a failed write may only show in pb->error once the buffer is
    // flushed.
    avio_flush(fmt_->pb);
    // A write that failed (a full disk, say) is kept by the file's context.
    if (fmt_->pb->error < 0)
        return Failed(step, fmt_->pb->error, QZENC_ERR_OUTPUT);
    // Taken before the writer is freed, so that BytesWritten can still answer after Finish.
    finalBytes_ = avio_tell(fmt_->pb);
    // Cleared before io_ is freed, so fmt_ never points at a freed writer.
    fmt_->pb = nullptr;
    io_.reset();
    if (int ret = file_->Close(); ret < 0)
        return Failed(step, ret, QZENC_ERR_OUTPUT);
    return 0;
}

// While the file is open, the writer's position; after Finish, the size taken when it closed.
int64_t MovieWriter::BytesWritten() const { return io_ ? avio_tell(io_.get()) : finalBytes_; }

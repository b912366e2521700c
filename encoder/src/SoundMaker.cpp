/*
 * The movie's sound, made one block at a time by Open and then Make. Open builds an AudioSequence
 * for each group it is given and an AAC-LC encoder at the fixed rate and channel count, and takes
 * the block size from the encoder. Make reads the main group (or zeros), mixes the microphone in,
 * stamps the block in samples, and encodes it into the piece; after the last block it flushes the
 * encoder into the same piece. Stream and Make use the encoder, so Open must have succeeded first;
 * each failure is kept in failure_ under its step's name.
 */
#include "SoundMaker.h"

#include <string.h>

#include <algorithm>
#include <utility>

extern "C" {
#include <libavutil/channel_layout.h>
}

#include "AudioSequence.h"
#include "common/ErrorText.h"
#include "FaultPoint.h"
#include "MakeAndWrite.h"
#include "StopSignal.h"

namespace {

// Sums b into a, kept within full scale.
void MixInto(AVFrame* a, const AVFrame* b, int channels, int count) {
    // Both frames are planar float, one plane per channel; each sum is clamped, so 0.7 + 0.6 gives
    // 1.0.
    for (int c = 0; c < channels; c++) {
        float* x = reinterpret_cast<float*>(a->data[c]);
        const float* y = reinterpret_cast<const float*>(b->data[c]);
        for (int i = 0; i < count; i++)
            x[i] = std::clamp(x[i] + y[i], -1.0f, 1.0f);
    }
}

// Gives an empty holder when either the frame or its buffer cannot be allocated.
FramePtr AllocAudioFrame(int rate, int channels, int samples) {
    FramePtr f(av_frame_alloc());
    if (!f)
        return f;
    f->format = AV_SAMPLE_FMT_FLTP;
    f->sample_rate = rate;
    av_channel_layout_default(&f->ch_layout, channels);
    f->nb_samples = samples;
    if (av_frame_get_buffer(f.get(), 0) < 0)
        f.reset();
    return f;
}

constexpr const char* kOpening = "sound sources";
constexpr const char* kMaking = "making sound";

}  // namespace

SoundMaker::SoundMaker(int sampleRate, int channels, StopSignal* stop)
    : rate_(sampleRate), channels_(channels), stop_(stop) {}

SoundMaker::~SoundMaker() = default;

int SoundMaker::Open(const MulsrcGroup* main, const MulsrcGroup* mic, bool globalHeader) {
    if (main) {
        main_ = std::make_unique<AudioSequence>(*main, rate_, channels_, stop_);
        if (!main_->Init())
            return failure_.Set(kOpening, QZENC_ERR_MEMORY);
    }
    if (mic) {
        mic_ = std::make_unique<AudioSequence>(*mic, rate_, channels_, stop_);
        if (!mic_->Init())
            return failure_.Set(kOpening, QZENC_ERR_MEMORY);
    }
    // The sound lasts as long as the longer group; with no group it is 0, and Make gives
    // kNoMorePieces at once.
    sampleCount_ = std::max(main_ ? main_->SampleCount() : 0, mic_ ? mic_->SampleCount() : 0);

    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec)
        return failure_.Set(kOpening, QZENC_ERR_ENCODE);
    encoder_.reset(avcodec_alloc_context3(codec));
    if (!encoder_)
        return failure_.Set(kOpening, QZENC_ERR_MEMORY);
    AVCodecContext* enc = encoder_.get();
    enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
    enc->sample_rate = rate_;
    av_channel_layout_default(&enc->ch_layout, channels_);
    // 64 kb/s per channel, so stereo is 128000.
    enc->bit_rate = 64000LL * channels_;
    enc->profile = FF_PROFILE_AAC_LOW;
    // With a time base of one sample, pts_ counts samples.
    enc->time_base = AVRational{1, rate_};
    if (globalHeader)
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (int ret = avcodec_open2(enc, codec, nullptr); ret < 0)
        return failure_.Set(kOpening, FFmpegResult(ret, QZENC_ERR_ENCODE), FFmpegErrorText(ret));
    // Falls back to 1024 when the encoder reports no fixed frame size.
    blockSize_ = enc->frame_size > 0 ? enc->frame_size : 1024;
    if (mic_) {
        // Allocated once at a full block and reused; a short last block fills only its first n
        // samples.
        micBlock_ = AllocAudioFrame(rate_, channels_, blockSize_);
        if (!micBlock_)
            return failure_.Set(kOpening, QZENC_ERR_MEMORY);
    }
    return 0;
}

bool SoundMaker::Stream(MovieSoundStream* stream) const {
    stream->parameters.reset(avcodec_parameters_alloc());
    stream->timeBase = encoder_->time_base;
    return stream->parameters && avcodec_parameters_from_context(stream->parameters.get(), encoder_.get()) >= 0;
}

int SoundMaker::Encode(AVFrame* samples, PacketList* packets) {
    if (samples) {
        // Blocks are stamped back to back: 0, 1024, 2048, and so on.
        samples->pts = pts_;
        pts_ += samples->nb_samples;
    }
    // A test build's encoder takes no samples.
    int ret = FaultAt(kMaking) ? AVERROR(EINVAL) : avcodec_send_frame(encoder_.get(), samples);
    // Receives until EAGAIN (wants input) or EOF (fully drained); any other negative receive code
    // comes back to the loop's top and fails.
    for (;;) {
        if (ret < 0)
            return failure_.Set(kMaking, FFmpegResult(ret, QZENC_ERR_ENCODE), FFmpegErrorText(ret));
        PacketPtr pkt(av_packet_alloc());
        if (!pkt)
            return failure_.Set(kMaking, QZENC_ERR_MEMORY);
        ret = avcodec_receive_packet(encoder_.get(), pkt.get());
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
            return 0;
        if (ret >= 0)
            packets->push_back(std::move(pkt));
    }
}

int SoundMaker::Make(MoviePiece* piece) {
    if (made_ >= sampleCount_)
        return kNoMorePieces;
    // Only the last block is short: with 2500 samples and blocks of 1024 the blocks are 1024, 1024
    // and 452.
    int n = int(std::min<int64_t>(blockSize_, sampleCount_ - made_));
    FramePtr sound = AllocAudioFrame(rate_, channels_, n);
    if (!sound)
        return failure_.Set(kMaking, QZENC_ERR_MEMORY);
    float* const* planes = reinterpret_cast<float* const*>(sound->data);
    bool ok = true;
    if (main_) {
        ok = main_->Read(planes, 0, n);
    } else {
        for (int c = 0; c < channels_; c++)
            memset(planes[c], 0, size_t(n) * sizeof(float));
    }
    if (ok && mic_) {
        ok = mic_->Read(reinterpret_cast<float* const*>(micBlock_->data), 0, n);
        if (ok)
            MixInto(sound.get(), micBlock_.get(), channels_, n);
    }
    // A read gives up when stopped; otherwise its buffers could not grow (a
    // source that fails is silence from there on).
    if (!ok)
        return stop_->Raised() ? QZENC_ERR_STOPPED : failure_.Set(kMaking, QZENC_ERR_MEMORY);
    if (main_)
        main_->TakeDamaged(&piece->damaged);
    if (mic_)
        mic_->TakeDamaged(&piece->damaged);
    if (int result = Encode(sound.get(), &piece->sound))
        return result;
    piece->samples = n;
    made_ += n;
    // A NULL frame flushes the encoder; its last packets go to the final piece's drained list.
    if (made_ >= sampleCount_)
        return Encode(nullptr, &piece->drained);
    return 0;
}

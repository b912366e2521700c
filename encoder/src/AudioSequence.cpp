#include "AudioSequence.h"

#include <string.h>

#include <algorithm>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include "MediaInput.h"
#include "StopSignal.h"

namespace {

// Owed silence goes to the resampler this many samples at a time, so that a
// long hole never fills the fifo at once.
constexpr int kSilencePart = 4096;

}  // namespace

AudioSequence::AudioSequence(const MulsrcGroup& group, int sampleRate, int channels, StopSignal* stop)
    : tracks_(group.tracks), rate_(sampleRate), channels_(channels), stop_(stop) {
    int64_t t = 0;
    for (const MulsrcTrack& track : tracks_) {
        trackStartSample_.push_back(av_rescale(t, rate_, 1000000));
        t += track.durationUs;
    }
    sampleCount_ = av_rescale(t, rate_, 1000000);
    trackStartSample_.push_back(sampleCount_);
}

AudioSequence::~AudioSequence() { CloseTrack(); }

bool AudioSequence::Init() {
    fifo_.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, channels_, 4096));
    frame_.reset(av_frame_alloc());
    return fifo_ && frame_;
}

void AudioSequence::EndInput() {
    if (input_)
        input_->TellDamage(&damaged_);
    input_.reset();
    inputEnded_ = true;
}

void AudioSequence::CloseTrack() {
    EndInput();
    swr_.reset();
    swrLayout_.Clear();
    swrRate_ = 0;
    swrFormat_ = -1;
    if (fifo_)
        av_audio_fifo_reset(fifo_.get());
    clock_.Reset();
    owed_ = 0;
    held_ = false;
    track_ = SIZE_MAX;
}

void AudioSequence::OpenTrack(size_t track) {
    CloseTrack();
    track_ = track;
    placed_ = false;
    skip_ = 0;
    input_ = std::make_unique<MediaInput>();
    inputEnded_ = false;
    if (!input_->Open(tracks_[track].file, AVMEDIA_TYPE_AUDIO, tracks_[track].startUs, stop_))
        EndInput();
}

bool AudioSequence::PushSilence(int64_t samples) {
    std::vector<float> zeros(size_t(std::min<int64_t>(samples, 4096)), 0.0f);
    std::vector<void*> planes(static_cast<size_t>(channels_), zeros.data());
    while (samples > 0) {
        int n = int(std::min<int64_t>(samples, int64_t(zeros.size())));
        if (av_audio_fifo_write(fifo_.get(), planes.data(), n) < n)
            return false;
        samples -= n;
    }
    return true;
}

bool AudioSequence::Convert(const AVFrame* in) {
    if (!in && !swr_)
        return true;
    bool sameInput = !in || (swr_ && in->sample_rate == swrRate_ && in->format == swrFormat_ &&
                             av_channel_layout_compare(&in->ch_layout, swrLayout_.Get()) == 0);
    if (!sameInput) {
        // A new format mid-stream: what the old resampler holds is played first.
        if (swr_) {
            Convert(nullptr);
            swr_.reset();
        }
        ChannelLayout outLayout, inLayout;
        av_channel_layout_default(outLayout.Get(), channels_);
        if (in->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(inLayout.Get(), in->ch_layout.nb_channels);
        else
            av_channel_layout_copy(inLayout.Get(), &in->ch_layout);
        SwrContext* swr = nullptr;
        int ret = swr_alloc_set_opts2(&swr, outLayout.Get(), AV_SAMPLE_FMT_FLTP, rate_, inLayout.Get(),
                                      AVSampleFormat(in->format), in->sample_rate, 0, nullptr);
        swr_.reset(swr);
        if (ret < 0 || swr_init(swr_.get()) < 0) {
            swr_.reset();
            return false;
        }
        swrRate_ = in->sample_rate;
        swrFormat_ = in->format;
        av_channel_layout_copy(swrLayout_.Get(), &in->ch_layout);
    }
    return Resample(in ? const_cast<const uint8_t**>(in->extended_data) : nullptr, in ? in->nb_samples : 0);
}

bool AudioSequence::Resample(const uint8_t** samples, int count) {
    int room = swr_get_out_samples(swr_.get(), count);
    if (room <= 0)
        return true;
    scratchData_.resize(size_t(room) * channels_);
    scratch_.resize(size_t(channels_));
    for (int c = 0; c < channels_; c++)
        scratch_[c] = reinterpret_cast<uint8_t*>(scratchData_.data() + size_t(c) * room);
    int got = swr_convert(swr_.get(), scratch_.data(), room, samples, count);
    if (got <= 0)
        return got == 0;
    // Samples before the track's offset (the seek lands on a packet boundary) are dropped.
    int drop = int(std::min<int64_t>(skip_, got));
    skip_ -= drop;
    if (drop == got)
        return true;
    std::vector<void*> planes(static_cast<size_t>(channels_));
    for (int c = 0; c < channels_; c++)
        planes[c] = scratch_[c] + size_t(drop) * sizeof(float);
    return av_audio_fifo_write(fifo_.get(), planes.data(), got - drop) == got - drop;
}

bool AudioSequence::PlayOwedSilence() {
    // The silence is put behind what the resampler holds, and comes out with
    // it when no new samples are given (a pointer a channel, none read).
    const uint8_t* noSamples[64] = {};
    int n = int(std::min<int64_t>(owed_, kSilencePart));
    owed_ -= n;
    return swr_inject_silence(swr_.get(), n) >= 0 && Resample(noSamples, 0);
}

bool AudioSequence::Fill(int count) {
    while (av_audio_fifo_size(fifo_.get()) < count) {
        if (stop_->Raised())
            return false;
        if (owed_ > 0) {
            if (!PlayOwedSilence())
                return false;
            continue;
        }
        if (held_) {
            held_ = false;
            if (!Convert(frame_.get()))
                EndInput();
            continue;
        }
        if (inputEnded_)
            return PushSilence(count - av_audio_fifo_size(fifo_.get()));
        bool decoded = input_->Decode(frame_.get());
        input_->TellDamage(&damaged_);
        if (!decoded) {
            if (swr_)
                Convert(nullptr);  // what the resampler still holds
            EndInput();
            continue;
        }
        int64_t t = input_->FrameTimeUs(frame_.get());
        if (!placed_) {
            // Set the first samples against the track's offset: drop what lies
            // before it, or lead with silence when the sound starts later.
            placed_ = true;
            if (t != AV_NOPTS_VALUE) {
                int64_t lead = av_rescale(t - tracks_[track_].startUs, rate_, 1000000);
                int64_t length = av_rescale(tracks_[track_].durationUs, rate_, 1000000);
                if (lead > length) {
                    // The sound starts after the piece ends: the piece is silence.
                    EndInput();
                    continue;
                }
                if (lead < 0)
                    skip_ = -lead;
                else if (lead > 0 && !PushSilence(lead))
                    return false;
            }
        }
        // A hole in the file's times is silence, given to the resampler behind
        // what it holds so that the order is kept, and played before the frame.
        int64_t hole = clock_.Follow(t, frame_->nb_samples, frame_->sample_rate, input_->TickUs());
        if (hole > 0 && swr_) {
            owed_ = swrRate_ == frame_->sample_rate ? hole : av_rescale(hole, swrRate_, frame_->sample_rate);
            held_ = true;
            continue;
        }
        if (!Convert(frame_.get()))
            EndInput();
    }
    return true;
}

bool AudioSequence::Read(float* const* planes, int offset, int count) {
    while (count > 0) {
        if (stop_->Raised())
            return false;
        if (position_ >= sampleCount_) {
            for (int c = 0; c < channels_; c++)
                memset(planes[c] + offset, 0, size_t(count) * sizeof(float));
            return true;
        }
        size_t track = track_ == SIZE_MAX ? 0 : track_;
        while (track + 1 < tracks_.size() && position_ >= trackStartSample_[track + 1])
            track++;
        if (track != track_)
            OpenTrack(track);
        // Take no more than this track's share of the timeline.
        int n = int(std::min<int64_t>(count, trackStartSample_[track + 1] - position_));
        if (!Fill(n))
            return false;
        std::vector<void*> dst(static_cast<size_t>(channels_));
        for (int c = 0; c < channels_; c++)
            dst[c] = planes[c] + offset;
        if (av_audio_fifo_read(fifo_.get(), dst.data(), n) < n)
            return false;
        offset += n;
        count -= n;
        position_ += n;
    }
    return true;
}

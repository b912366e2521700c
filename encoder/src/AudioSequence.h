// The sound of an audio group as planar float samples at one rate and
// channel count: its tracks back to back, each from its offset for its
// length, converted with libswresample. A track's sound is laid by its
// frames' own times (SoundClock): a stretch the decoder cannot decode is
// silence of its length, and what comes after it plays at its time. A track
// shorter than its length is padded with silence; a file that cannot be read
// is silence for its length. A file found damaged is told, once.
#pragma once

#include <stdint.h>

#include <memory>
#include <vector>

#include "DamagedPiece.h"
#include "FFmpegHolders.h"
#include "MulsrcDescription.h"
#include "SoundClock.h"

class MediaInput;
class StopSignal;

class AudioSequence {
public:
    AudioSequence(const MulsrcGroup& group, int sampleRate, int channels, StopSignal* stop);
    AudioSequence(const AudioSequence&) = delete;
    AudioSequence& operator=(const AudioSequence&) = delete;
    ~AudioSequence();

    bool Init();  // false only when out of memory

    int64_t SampleCount() const { return sampleCount_; }
    // Writes the next `count` samples of every channel to planes[c] + offset;
    // beyond the end they are silence. false when stopped.
    bool Read(float* const* planes, int offset, int count);
    // Moves the pieces found damaged so far to the end of list.
    void TakeDamaged(DamagedPieces* list) { MoveDamagedPieces(&damaged_, list); }

private:
    void OpenTrack(size_t track);
    void CloseTrack();
    // Tells the open track's damage and closes its file: the rest of the
    // track is silence.
    void EndInput();
    // Fills the fifo with at least `count` samples of the open track, or
    // pads it with silence once the track's file has nothing more.
    bool Fill(int count);
    bool Convert(const AVFrame* in);  // through the resampler into the fifo
    // The resampler's output for `count` more samples (NULL: its end, with
    // what it still holds) into the fifo, less what lies before the offset.
    bool Resample(const uint8_t** samples, int count);
    bool PlayOwedSilence();  // the next part of it, through the resampler
    bool PushSilence(int64_t samples);

    std::vector<MulsrcTrack> tracks_;
    std::vector<int64_t> trackStartSample_;  // cumulative timeline, rounded once
    int rate_, channels_;
    StopSignal* stop_;
    int64_t sampleCount_ = 0;
    int64_t position_ = 0;  // next sample of the group

    size_t track_ = SIZE_MAX;
    std::unique_ptr<MediaInput> input_;
    ResamplerPtr swr_;
    AudioFifoPtr fifo_;
    FramePtr frame_;
    std::vector<uint8_t*> scratch_;  // resampler output planes
    std::vector<float> scratchData_;
    bool inputEnded_ = true;
    bool placed_ = false;  // the first decoded samples were set against the offset
    int64_t skip_ = 0;     // samples still to drop before the offset
    SoundClock clock_;     // of the open track's sound given to the resampler
    int64_t owed_ = 0;     // silence still owed before frame_, at the resampler's input rate
    bool held_ = false;    // frame_ waits until the owed silence is given
    int swrRate_ = 0, swrFormat_ = -1;
    ChannelLayout swrLayout_;
    DamagedPieces damaged_;  // not taken yet
};

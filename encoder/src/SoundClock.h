// Where a track's decoded sound stands on its file's clock, frame by frame:
// the frames are laid by their own times, so that a stretch the decoder
// dropped is owed as silence of its length and what follows it plays at its
// time. The rule, step by step, is written beside Follow in SoundClock.cpp.
#pragma once

#include <stdint.h>

extern "C" {
#include <libavutil/avutil.h>
}

class SoundClock {
public:
    // Forgets the frames: the next one starts the clock.
    void Reset();

    // A decoded frame of `samples` samples at `rate`, stamped timeUs
    // (AV_NOPTS_VALUE: not stamped) in a file whose time base has ticks of
    // tickUs: the silence owed before it, in samples at that rate (0: it is
    // played right after the sound before it).
    int64_t Follow(int64_t timeUs, int samples, int rate, int64_t tickUs);

private:
    int64_t EndUs() const;  // where the sound given so far ends

    // Where the clock started (AV_NOPTS_VALUE: not yet) and the samples
    // given since at rate_, owed silence included.
    int64_t startUs_ = AV_NOPTS_VALUE;
    int64_t samples_ = 0;
    int rate_ = 0;
};

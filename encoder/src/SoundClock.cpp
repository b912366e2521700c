#include "SoundClock.h"

extern "C" {
#include <libavutil/mathematics.h>
}

void SoundClock::Reset() { *this = SoundClock(); }

int64_t SoundClock::EndUs() const { return startUs_ + av_rescale(samples_, 1000000, rate_); }

// The rule, in the order Follow applies it to a frame:
// 1. The clock starts at the first frame that has a time: the sound given so
//    far ends where that frame starts. Until then, and for any frame without
//    a time, frames are played one after the other.
// 2. At a new sample rate the clock goes on from where the sound given so
//    far ends, counting at the new rate.
// 3. A frame that starts later than where the sound given so far ends, by
//    more than half its own length and a tick of the file's time base, lies
//    after a hole: the decoder dropped what was there (a dropped frame
//    leaves a hole of a whole frame; a time rounded to its time base is off
//    by less than a tick). The hole is owed as silence of its length in
//    whole samples, played before the frame, and counted as given: so the
//    clock never drifts from what was played.
// 4. Any other frame, one close to where the sound ends or one that overlaps
//    what was given (it starts earlier), is played right after it: nothing
//    decoded is dropped, as in a file whose frames lie back to back.
int64_t SoundClock::Follow(int64_t timeUs, int samples, int rate, int64_t tickUs) {
    if (rate <= 0)
        return 0;
    if (startUs_ == AV_NOPTS_VALUE) {
        startUs_ = timeUs;
        rate_ = rate;
        samples_ = samples;
        return 0;
    }
    if (rate != rate_) {
        startUs_ = EndUs();
        rate_ = rate;
        samples_ = 0;
    }
    int64_t owed = 0;
    if (timeUs != AV_NOPTS_VALUE && timeUs - EndUs() > av_rescale(samples, 500000, rate) + tickUs)
        owed = av_rescale(timeUs - EndUs(), rate, 1000000);
    samples_ += owed + samples;
    return owed;
}

// The sound's clock: a track's frames laid by their own times. Thousands of
// seeded streams of the codecs recordings hold, stamped in the time bases
// their files use, some with stretches the decoder dropped or frames it gave
// twice.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/mathematics.h>
}

#include <math.h>
#include <stdint.h>

#include <string>

#include "SoundClock.h"
#include "tests/support/SeededRuns.h"

namespace {

using seededruns::Random;

// A codec's frames as a decoder gives them.
struct Codec {
    const char* name;
    int samples;  // a frame
    int rate;
};

const Codec kCodecs[] = {{"AAC", 1024, 44100},    {"AAC", 1024, 48000},  {"AAC-ELD", 480, 44100},
                         {"AAC-ELD", 512, 44100}, {"ALAC", 4096, 44100}, {"AirTunes ALAC", 352, 44100},
                         {"PCM", 1024, 44100},    {"MP2", 1152, 48000},  {"MP2", 1152, 44100}};

// Time bases the files stamp their packets in: the sample rate (QuickTime
// and MP4 sound), QuickTime's movie ticks, milliseconds, MPEG's 90 kHz, and
// the MP3 demuxer's.
AVRational TimeBase(int which, int rate) {
    const AVRational bases[] = {{1, rate}, {1, 600}, {1, 1000}, {1, 90000}, {1, 14112000}};
    return bases[which];
}

}  // namespace

// Every frame lies within a tick of its time: a stretch the decoder dropped
// is owed as silence of its length, a stream without one owes nothing (its
// frames play back to back, as they always did), and a frame given twice is
// played after the one before it, so that the rest is late by it until the
// next hole, never early.
TEST(SoundClock, SeededStreamsLayEveryFrameAtItsTime) {
    seededruns::ForEachSeed(3000, [](uint32_t seed) {
        Random random(seed);
        const Codec codec = kCodecs[random.Below(int(sizeof kCodecs / sizeof kCodecs[0]))];
        const AVRational base = TimeBase(random.Below(5), codec.rate);
        const int64_t tickUs = av_rescale_q_rnd(1, base, AVRational{1, 1000000}, AVRounding(AV_ROUND_UP));
        const int frames = 50 + random.Below(3000);
        const bool damaged = random.Chance(0.6), twice = random.Chance(0.2);
        // A seek or a section lands the first frame anywhere.
        int64_t sample = random.Chance(0.5) ? 0 : int64_t(random.Below(10 * codec.rate));
        const int64_t first = sample;

        SoundClock clock;
        // Where each frame is played (in samples), and how far that may lie
        // from its time: its stamp is rounded to a tick of the time base, its
        // silence to a sample; frames given twice since the last hole make it
        // late by them.
        int64_t played = 0, late = 0;
        const double slack = double(tickUs) * codec.rate / 1e6 + 1;
        std::string failure;
        for (int i = 0; i < frames && failure.empty(); i++) {
            // The last frame may be cut short.
            const int length = i + 1 == frames ? 1 + random.Below(codec.samples) : codec.samples;
            bool dropped = false;
            if (damaged && i > 0 && random.Chance(0.01)) {
                // A stretch the decoder could not decode: one frame to a few seconds.
                sample += int64_t(1 + random.Below(random.Chance(0.5) ? 3 : 200)) * codec.samples;
                dropped = true;
            }
            const int64_t stamp = av_rescale_q(av_rescale(sample, base.den, int64_t(codec.rate) * base.num), base,
                                               AVRational{1, 1000000});
            const int64_t owed = clock.Follow(stamp, length, codec.rate, tickUs);
            if (i == 0)
                played = first;
            played += owed;
            if (owed > 0)
                late = 0;
            if (owed < 0 || (!dropped && owed > 0 && late == 0))
                failure = "owed " + std::to_string(owed) + " samples where nothing was dropped";
            else if (dropped && owed == 0 && late == 0)
                failure = "a dropped stretch owed nothing";
            else if (double(played) < double(sample) - slack || double(played) > double(sample + late) + slack)
                failure = "played at sample " + std::to_string(played) + ", its time is sample " +
                          std::to_string(sample) + " (" + std::to_string(late) + " late allowed)";
            if (!failure.empty())
                failure += " at frame " + std::to_string(i);
            played += length;
            if (twice && random.Chance(0.005)) {
                // The same frame again: it overlaps what was given.
                clock.Follow(stamp, length, codec.rate, tickUs);
                played += length;
                late += length;
            }
            sample += length;
        }
        return seededruns::Failure(failure, std::string(codec.name) + " " + std::to_string(frames) + " frames at " +
                                                std::to_string(codec.rate) + " Hz, time base " +
                                                std::to_string(base.num) + "/" + std::to_string(base.den) +
                                                (damaged ? ", damaged" : "") + (twice ? ", frames given twice" : ""));
    });
}

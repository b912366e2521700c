// Receiver of what a ZDStreamAudio decodes. The decoder ignores the results;
// the default implementations do nothing and return 0.
#pragma once

#include <stdint.h>

class ZDStreamAudio;

class IStreamAudioDelegate {
public:
    // Once, with the values of the first decoded frame (the sample format as
    // FFmpeg names it, e.g. "fltp").
    virtual int OnStreamFormat(ZDStreamAudio* decoder, const char* sampleFormat, int channels, int sampleRate,
                               int samplesPerFrame) {
        return 0;
    }
    // Every block of output samples; timestamp counts samples.
    virtual int OnStreamData(ZDStreamAudio* decoder, const uint8_t* samples, int byteCount, int64_t timestamp) {
        return 0;
    }

protected:
    ~IStreamAudioDelegate() = default;
};

// Receiver of the pictures a ZDStreamVideo decodes; the decoder ignores the
// results. The default implementations do nothing and return 0.
#pragma once

#include <stdint.h>

class ZDStreamVideo;

class IStreamVideoDelegate {
public:
    // Once, at the first decoded picture: its pixel format as FFmpeg names it,
    // its size, and the frame duration in seconds (0 when the stream has none).
    virtual int OnStreamFormat(ZDStreamVideo* decoder, const char* pixelFormat, int width, int height,
                               double frameDuration) {
        return 0;
    }
    // Every picture, in the target pixel format and size; byteCount bytes may
    // be read at picture. timestamp: best effort, in the decoder's time base.
    virtual int OnStreamData(ZDStreamVideo* decoder, const uint8_t* picture, int byteCount, int64_t timestamp) {
        return 0;
    }

protected:
    ~IStreamVideoDelegate() = default;
};

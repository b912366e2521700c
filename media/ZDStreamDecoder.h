// The common base of the stream decoders (audio and video): they are deleted
// through it.
#pragma once

class ZDStreamDecoder {
public:
    ZDStreamDecoder() = default;
    virtual ~ZDStreamDecoder() = default;

    ZDStreamDecoder(const ZDStreamDecoder&) = delete;
    ZDStreamDecoder& operator=(const ZDStreamDecoder&) = delete;
};

// What a ZDConvertSession tells its owner during an export: the encoder
// library's events, each on the thread the library calls back on, and the
// question whether the owner wants the export stopped.
#pragma once

#include <stdint.h>

class myenc2_cb;

class ConvertSessionEvents {
public:
    // Each returns 0; the library does not read the result.
    virtual int OnEncoderInit(myenc2_cb* callback) = 0;
    virtual int OnEncoderOpen(myenc2_cb* callback) = 0;
    virtual int OnEncoderBegin(myenc2_cb* callback) = 0;
    virtual int OnEncoderEnd(myenc2_cb* callback) = 0;
    virtual int OnEncoderProgress(int64_t percent, uint64_t timeUs, uint64_t bytes, int64_t frames) = 0;
    // One picture of the movie: the record's bits per pixel, picture number
    // and movie time (milliseconds) are handed on as they came.
    virtual int OnEncoderVideoPicture(uint32_t bitsPerPixel, uint32_t pictureNumber, uint32_t timeMs, int32_t width,
                                      int32_t height, const uint8_t* pixels, uint32_t length) = 0;
    // True once a stop of the running export was requested; any thread.
    virtual bool IsStopRequested() = 0;

protected:
    ~ConvertSessionEvents() = default;
};

// The H.264 decoder context of the video stream decoder and saver.
#pragma once

#include <memory>

#include "core/AVRef.h"

class ZDBaseBuffer;
struct AVCodec;
struct AVCodecContext;

// Opens codec (NULL: -1) for a stream of the given size, High profile, level
// 4.0, decoding on the calling thread so every picture comes out at once.
// The old avcCCopy is deleted; a non-empty avcC record is copied into a new
// avcCCopy and, padded, into the context's extradata. 0 with context set, or
// -1 with nothing left open.
int OpenH264Decoder(const AVCodec* codec, int width, int height, const ZDBaseBuffer* avcC,
                    std::unique_ptr<ZDBaseBuffer>& avcCCopy, AVRef<AVCodecContext>& context);

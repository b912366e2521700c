/*
 * Opens the H.264 decoder context for the video stream decoder and saver. A fresh context gets the
 * stream's avcC record as padded extradata, the stream's size, High profile, level 4.0 and one
 * thread. It replaces the caller's context only after avcodec_open2 succeeds, and the caller's
 * context is already emptied at entry.
 */
#include "media/StreamVideoCodec.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "core/ZDBaseBuffer.h"
#include "media/PaddedInput.h"

int OpenH264Decoder(const AVCodec* codec, int width, int height, const ZDBaseBuffer* avcC,
                    std::unique_ptr<ZDBaseBuffer>& avcCCopy, AVRef<AVCodecContext>& context) {
    context.reset();
    if (!codec)
        return -1;
    AVRef<AVCodecContext> c(avcodec_alloc_context3(codec));
    if (!c)
        return -1;
    avcCCopy.reset();
    // A copy into avcCCopy that cannot be allocated leaves it empty without stopping the open;
    // only a failed extradata copy ends it with -1.
    if (avcC && avcC->GetLength() > 0 && avcC->GetBytes()) {
        const int length = (int)avcC->GetLength();
        avcCCopy.reset(ZDBaseBuffer::Create(avcC->GetLength(), "", "", 0));
        if (avcCCopy)
            avcCCopy->Assign(avcC->GetBytes(), avcC->GetLength());
        c->extradata = CopyPaddedExtradata(avcC->GetBytes(), length);
        if (!c->extradata)
            return -1;
        c->extradata_size = length;
    }
    // An unknown size (0 or negative) is passed as 0.
    c->width = width > 0 ? width : 0;
    c->height = height > 0 ? height : 0;
    c->profile = FF_PROFILE_H264_HIGH;
    c->level = 40;
    c->thread_count = 1;
    if (avcodec_open2(c.get(), codec, nullptr) < 0)
        return -1;
    context = std::move(c);
    return 0;
}

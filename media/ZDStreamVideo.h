// Decoder of the H.264 mirroring stream: access units in, every picture
// converted to one target pixel format and size (BGRA by default) in one of
// two alternating output pictures and handed to an IStreamVideoDelegate.
// One caller at a time.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>

#include "core/AVRef.h"
#include "media/IStreamVideoDelegate.h"
#include "media/PaddedInput.h"
#include "media/ZDStreamDecoder.h"

class ZDBaseBuffer;
struct AVCodecContext;
struct AVFrame;
struct SwsContext;
struct ZDStreamVideoTestAccess;

class ZDStreamVideo : public ZDStreamDecoder {
public:
    // kept: no caller in this program
    ZDStreamVideo();
    ~ZDStreamVideo() override;

    // 0 or -1. avcC: the stream's avcC record (copied; NULL or empty: none).
    // A target pixel format of 0 or -1 keeps BGRA; a target size <= 0 takes
    // the source size. The delegate is not owned.
    // kept: no caller in this program
    int Open(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight, const ZDBaseBuffer* avcC,
             int targetPixelFormat, IStreamVideoDelegate* delegate, const char* name);
    // 0; -1 for no data or size < 1, -2 when not open, -3 when the decoder fails.
    // kept: no caller in this program
    int Decode(const uint8_t* data, int size);
    // Frees the decoder, the scaler, frames, pictures and the avcC copy; 0.
    int Close();

private:
    friend struct ZDStreamVideoTestAccess;
    void DeliverPicture(AVFrame* decoded);

    int sourceWidth;
    int sourceHeight;
    int targetWidth;
    int targetHeight;
    int formatReported;
    int ownsExtradata;
    std::unique_ptr<ZDBaseBuffer> extradataCopy;
    AVRef<AVCodecContext> codecContext;
    int targetPixelFormat;
    // Cached for the size and pixel format of the decoded pictures.
    AVRef<SwsContext> scaler;
    std::string name;
    IStreamVideoDelegate* delegate;
    uint8_t frameToggle;  // the output slot of the newest picture (0 or 1)
    // The scaler's output, with FFmpeg's alignment and padding, copied packed
    // into the slot of the picture.
    AVRef<AVFrame> scaled;
    AVImage pictures[2];
    AVRef<AVFrame> frames[2];
    uint8_t opened;
    PaddedInput input;
};

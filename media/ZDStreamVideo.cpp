/*
 * Decodes an H.264 stream and delivers each picture, in a target pixel format and size, to a
 * delegate. Open sets up the decoder, two frame slots with two packed pictures, and one scaler
 * output frame. Decode feeds packets and drains frames into DeliverPicture, alternating slots.
 * DeliverPicture passes a matching picture through, otherwise scales it into the scaler frame and
 * copies that into the current slot's packed picture before delivery.
 */
#include "media/ZDStreamVideo.h"

#include <stdlib.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "core/ZDBaseBuffer.h"
#include "media/StreamVideoCodec.h"

ZDStreamVideo::ZDStreamVideo()
    : sourceWidth(0),
      sourceHeight(0),
      targetWidth(0),
      targetHeight(0),
      formatReported(0),
      ownsExtradata(0),
      targetPixelFormat(AV_PIX_FMT_BGRA),
      delegate(nullptr),
      frameToggle(0),
      opened(0) {}

ZDStreamVideo::~ZDStreamVideo() {
    Close();
    delegate = nullptr;
}

int ZDStreamVideo::Open(int inWidth, int inHeight, int outWidth, int outHeight, const ZDBaseBuffer* avcC,
                        int outPixelFormat, IStreamVideoDelegate* receiver, const char* streamName) {
    if (codecContext)
        Close();
    formatReported = 0;
    ownsExtradata = 0;
    name = streamName ? streamName : "";

    AVRef<AVCodecContext> context;
    if (OpenH264Decoder(avcodec_find_decoder(AV_CODEC_ID_H264), inWidth, inHeight, avcC, extradataCopy, context) != 0)
        return -1;
    ownsExtradata = context->extradata ? 1 : 0;

    // 0 and -1 keep the current target format, BGRA unless an earlier Open changed it.
    if (outPixelFormat != 0 && outPixelFormat != -1)
        targetPixelFormat = outPixelFormat;
    sourceWidth = inWidth;
    sourceHeight = inHeight;
    // A non-positive output size keeps the input's, e.g. outWidth 0 with inWidth 1280 gives 1280.
    targetWidth = outWidth > 0 ? outWidth : inWidth;
    targetHeight = outHeight > 0 ? outHeight : inHeight;
    codecContext = std::move(context);

    for (int i = 0; i < 2; i++) {
        frames[i].reset(av_frame_alloc());
        if (!frames[i] || pictures[i].Alloc(targetWidth, targetHeight, (AVPixelFormat)targetPixelFormat) < 0) {
            Close();
            return -1;
        }
    }
    // The scaler writes into a picture of FFmpeg's own alignment and padding:
    // its vector code stores past the end of rows, and past the last one.
    scaled.reset(av_frame_alloc());
    if (scaled) {
        scaled->format = targetPixelFormat;
        scaled->width = targetWidth;
        scaled->height = targetHeight;
    }
    if (!scaled || av_frame_get_buffer(scaled.get(), 0) < 0) {
        Close();
        return -1;
    }
    opened = 1;
    // On failure the previous delegate and opened flag are left as they were.
    delegate = receiver;
    return 0;
}

int ZDStreamVideo::Close() {
    codecContext.reset();  // frees its extradata too
    ownsExtradata = 0;
    scaler.reset();
    scaled.reset();
    for (int i = 0; i < 2; i++) {
        frames[i].reset();
        pictures[i].Free();
    }
    extradataCopy.reset();
    name.clear();
    return 0;
}

void ZDStreamVideo::DeliverPicture(AVFrame* decoded) {
    int64_t timestamp = decoded->best_effort_timestamp;
    if (!formatReported) {
        formatReported = 1;
        if (delegate) {
            // Frame duration in seconds: time base over ticks per frame, e.g. 1/60 with 2 ticks
            // gives 1/120; else the inverse frame rate, e.g. 30/1 gives 1/30; else 0.
            double duration = 0;
            if (codecContext->time_base.num > 0 && codecContext->time_base.den > 0 && codecContext->ticks_per_frame > 0)
                duration = av_q2d(codecContext->time_base) / codecContext->ticks_per_frame;
            else if (codecContext->framerate.num > 0 && codecContext->framerate.den > 0)
                duration = 1.0 / av_q2d(codecContext->framerate);
            const char* formatName = av_get_pix_fmt_name((AVPixelFormat)decoded->format);
            delegate->OnStreamFormat(this, formatName ? formatName : "", decoded->width, decoded->height, duration);
        }
    }
    if (decoded->width < 1 || decoded->height < 1)
        return;

    if (decoded->format == targetPixelFormat && decoded->width == targetWidth && decoded->height == targetHeight) {
        if (delegate)
            delegate->OnStreamData(this, decoded->data[0], abs(decoded->linesize[0]) * decoded->height, timestamp);
        return;
    }
    // The picture's own size and format, whatever Open was told.
    // A cached scaler that does not fit is freed and replaced.
    scaler.reset(sws_getCachedContext(scaler.release(), decoded->width, decoded->height, (AVPixelFormat)decoded->format,
                                      targetWidth, targetHeight, (AVPixelFormat)targetPixelFormat, SWS_FAST_BILINEAR,
                                      nullptr, nullptr, nullptr));
    // A null scaler drops the picture without telling the delegate.
    if (!scaler)
        return;
    // A scale that does not produce all targetHeight rows drops the picture.
    if (sws_scale(scaler.get(), decoded->data, decoded->linesize, 0, decoded->height, scaled->data, scaled->linesize) !=
        targetHeight)
        return;
    // Delivered packed: the planes one after another, rows without padding.
    const AVImage& picture = pictures[frameToggle];
    // With alignment 1, e.g. BGRA at 1280x720 gives 1280 * 720 * 4 = 3686400 bytes.
    const int bytes = av_image_get_buffer_size((AVPixelFormat)targetPixelFormat, targetWidth, targetHeight, 1);
    if (av_image_copy_to_buffer(picture.Planes()[0], bytes, scaled->data, scaled->linesize,
                                (AVPixelFormat)targetPixelFormat, targetWidth, targetHeight, 1) < 0)
        return;
    if (delegate)
        delegate->OnStreamData(this, picture.Planes()[0], bytes, timestamp);
}

int ZDStreamVideo::Decode(const uint8_t* data, int size) {
    if (!data || size < 1)
        return -1;
    if (!codecContext || !frames[0] || !frames[1])
        return -2;
    AVPacket* packet = input.Fill(data, size);
    // -3 when the packet cannot be made or sent.
    if (!packet || avcodec_send_packet(codecContext.get(), packet) < 0)
        return -3;
    for (;;) {
        // The slots take turns: 1, 0, 1, 0, ...
        uint8_t next = frameToggle + 1 == 2 ? 0 : frameToggle + 1;
        int ret = avcodec_receive_frame(codecContext.get(), frames[next].get());
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
            break;
        if (ret < 0)
            return -3;
        frameToggle = next;
        DeliverPicture(frames[next].get());
        // Released after delivery so the slot can take a later frame.
        av_frame_unref(frames[next].get());
    }
    return 0;
}

// One encode-and-write step of FFmpeg's send/receive interface, shared by the
// movie writer, the fill-media tool and the test media: the frame goes to the
// encoder and every packet that comes out goes to its stream in the muxer.
#pragma once

#include <stdint.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

// Why EncodeAndWrite failed: the FFmpeg error of the call that failed
// (AVERROR_EXIT when asked to stop), and whether that call was the muxer's,
// writing the file, rather than the encoder's.
struct EncodeFailure {
    int error = 0;
    bool writing = false;
};

// Sends the frame (NULL drains the encoder) and writes the packets that come
// out, rescaled from the encoder's time base to the stream's; each written
// packet counts in *packets when it is given. false when the encoder or the
// muxer fails, or when interrupt asks to stop between two packets; *failure
// (when given) then says why.
inline bool EncodeAndWrite(AVCodecContext* enc, AVFormatContext* fmt, AVStream* st, AVPacket* pkt, const AVFrame* frame,
                           const AVIOInterruptCB* interrupt = nullptr, int64_t* packets = nullptr,
                           EncodeFailure* failure = nullptr) {
    auto failed = [failure](int error, bool writing) {
        if (failure)
            *failure = {error, writing};
        return false;
    };
    if (int ret = avcodec_send_frame(enc, frame); ret < 0)
        return failed(ret, false);
    for (;;) {
        if (interrupt && interrupt->callback && interrupt->callback(interrupt->opaque))
            return failed(AVERROR_EXIT, false);
        int ret = avcodec_receive_packet(enc, pkt);
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
            return true;
        if (ret < 0)
            return failed(ret, false);
        av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
        pkt->stream_index = st->index;
        if (int written = av_interleaved_write_frame(fmt, pkt); written < 0)
            return failed(written, true);
        if (packets)
            ++*packets;
    }
}

// One encode-and-write step of FFmpeg's send/receive interface, shared by the
// movie writer, the fill-media tool and the test media: the frame goes to the
// encoder and every packet that comes out goes to its stream in the muxer.
#pragma once

#include <stdint.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

// Sends the frame (NULL drains the encoder) and writes the packets that come
// out, rescaled from the encoder's time base to the stream's; each written
// packet counts in *packets when it is given. false when the encoder or the
// muxer fails, or when interrupt asks to stop between two packets.
inline bool EncodeAndWrite(AVCodecContext* enc, AVFormatContext* fmt, AVStream* st, AVPacket* pkt, const AVFrame* frame,
                           const AVIOInterruptCB* interrupt = nullptr, int64_t* packets = nullptr) {
    if (avcodec_send_frame(enc, frame) < 0)
        return false;
    for (;;) {
        if (interrupt && interrupt->callback && interrupt->callback(interrupt->opaque))
            return false;
        int ret = avcodec_receive_packet(enc, pkt);
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
            return true;
        if (ret < 0)
            return false;
        av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
        pkt->stream_index = st->index;
        if (av_interleaved_write_frame(fmt, pkt) < 0)
            return false;
        if (packets)
            ++*packets;
    }
}

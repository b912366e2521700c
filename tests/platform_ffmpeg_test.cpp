// One second of synthetic video (libx264) and audio (AAC) muxed into an MP4,
// then read back with libavformat: the cross-built FFmpeg works end to end.
#include <gtest/gtest.h>
#include <windows.h>
#include <cmath>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace {

// The process id keeps parallel test runs from sharing a file; GetTempPathA's path ends in a
// separator.
std::string TempMp4Path() {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + "lumovane_platform_" + std::to_string(GetCurrentProcessId()) + ".mp4";
}

// Owns only the codec context; the stream belongs to the format context.
struct Encoder {
    AVCodecContext *ctx = nullptr;
    AVStream *st = nullptr;
    ~Encoder() { avcodec_free_context(&ctx); }
};

// Sends a frame (or NULL to flush) and writes every packet that comes out.
bool EncodeAndWrite(AVFormatContext *fmt, Encoder &e, AVFrame *frame) {
    if (avcodec_send_frame(e.ctx, frame) < 0)
        return false;
    AVPacket *pkt = av_packet_alloc();
    int rc;
    while ((rc = avcodec_receive_packet(e.ctx, pkt)) == 0) {
        av_packet_rescale_ts(pkt, e.ctx->time_base, e.st->time_base);
        pkt->stream_index = e.st->index;
        if (av_interleaved_write_frame(fmt, pkt) < 0) {
            av_packet_free(&pkt);
            return false;
        }
    }
    av_packet_free(&pkt);
    return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF;
}

bool WriteOneSecondMovie(const std::string &path) {
    AVFormatContext *fmt = nullptr;
    if (avformat_alloc_output_context2(&fmt, nullptr, "mp4", path.c_str()) < 0)
        return false;
    Encoder v, a;
    bool ok = false;
    AVFrame *frame = av_frame_alloc();
    // The single-pass loop lets any failure break out to the shared cleanup below.
    do {
        const AVCodec *vc = avcodec_find_encoder_by_name("libx264");
        const AVCodec *ac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!vc || !ac)
            break;
        v.ctx = avcodec_alloc_context3(vc);
        v.ctx->width = 320;
        v.ctx->height = 240;
        v.ctx->pix_fmt = AV_PIX_FMT_YUV420P;
        v.ctx->time_base = AVRational{1, 30};
        v.ctx->framerate = AVRational{30, 1};
        // The MP4 muxer stores the codec setup in the stream header, so the encoder must produce
        // it before the parameters are copied to the stream.
        v.ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_opt_set(v.ctx->priv_data, "preset", "ultrafast", 0);
        if (avcodec_open2(v.ctx, vc, nullptr) < 0)
            break;
        v.st = avformat_new_stream(fmt, nullptr);
        v.st->time_base = v.ctx->time_base;
        avcodec_parameters_from_context(v.st->codecpar, v.ctx);

        a.ctx = avcodec_alloc_context3(ac);
        a.ctx->sample_rate = 44100;
        a.ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
        av_channel_layout_default(&a.ctx->ch_layout, 2);
        a.ctx->bit_rate = 128000;
        a.ctx->time_base = AVRational{1, 44100};
        a.ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(a.ctx, ac, nullptr) < 0)
            break;
        a.st = avformat_new_stream(fmt, nullptr);
        a.st->time_base = a.ctx->time_base;
        avcodec_parameters_from_context(a.st->codecpar, a.ctx);

        // The file is opened only after both streams are set up; it is closed below on every path.
        if (avio_open(&fmt->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
            break;
        if (avformat_write_header(fmt, nullptr) < 0)
            break;

        bool written = true;
        for (int i = 0; i < 30 && written; i++) {
            av_frame_unref(frame);
            frame->format = AV_PIX_FMT_YUV420P;
            frame->width = 320;
            frame->height = 240;
            av_frame_get_buffer(frame, 0);
            // The luma ramp shifts by 8 per frame, so every picture differs. yuv420p chroma planes
            // are 160x120, and 128 leaves them neutral.
            for (int y = 0; y < 240; y++)
                memset(frame->data[0] + y * frame->linesize[0], (i * 8 + y) & 0xff, 320);
            for (int y = 0; y < 120; y++) {
                memset(frame->data[1] + y * frame->linesize[1], 128, 160);
                memset(frame->data[2] + y * frame->linesize[2], 128, 160);
            }
            // In the 1/30 time base, frame i is shown at i/30 s.
            frame->pts = i;
            written = EncodeAndWrite(fmt, v, frame);
        }
        // The encoder's frame size is 1024 for AAC. Frames start at 0, 1024, … up to 44032, so 44
        // frames carry 45056 samples, a little over one second.
        const int n = a.ctx->frame_size;
        for (int64_t pts = 0; pts < 44100 && written; pts += n) {
            av_frame_unref(frame);
            frame->format = AV_SAMPLE_FMT_FLTP;
            frame->nb_samples = n;
            frame->sample_rate = 44100;
            av_channel_layout_default(&frame->ch_layout, 2);
            av_frame_get_buffer(frame, 0);
            for (int c = 0; c < 2; c++) {
                float *s = reinterpret_cast<float *>(frame->data[c]);
                for (int k = 0; k < n; k++)
                    s[k] = 0.25f * float(std::sin(2 * M_PI * 440.0 * double(pts + k) / 44100.0));
            }
            frame->pts = pts;
            written = EncodeAndWrite(fmt, a, frame);
        }
        // Flushing both encoders writes the packets they still hold before the trailer.
        written = written && EncodeAndWrite(fmt, v, nullptr) && EncodeAndWrite(fmt, a, nullptr);
        // The MP4 trailer writes the index the reader needs.
        ok = written && av_write_trailer(fmt) == 0;
    } while (false);
    av_frame_free(&frame);
    if (fmt->pb)
        avio_closep(&fmt->pb);
    avformat_free_context(fmt);
    return ok;
}

}  // namespace

TEST(PlatformFfmpeg, EncodesH264AndAacIntoMp4AndReadsItBack) {
    const std::string path = TempMp4Path();
    ASSERT_TRUE(WriteOneSecondMovie(path));

    AVFormatContext *in = nullptr;
    ASSERT_EQ(avformat_open_input(&in, path.c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(in, nullptr), 0);
    ASSERT_EQ(in->nb_streams, 2u);
    bool hasH264 = false, hasAac = false;
    for (unsigned i = 0; i < in->nb_streams; i++) {
        hasH264 |= in->streams[i]->codecpar->codec_id == AV_CODEC_ID_H264;
        hasAac |= in->streams[i]->codecpar->codec_id == AV_CODEC_ID_AAC;
    }
    EXPECT_TRUE(hasH264);
    EXPECT_TRUE(hasAac);
    // The tolerance covers the extra audio samples and the encoders' delay.
    EXPECT_NEAR(double(in->duration) / AV_TIME_BASE, 1.0, 0.1);
    avformat_close_input(&in);
    // Runs only when every ASSERT above passed; otherwise the file is left in the temp folder.
    EXPECT_TRUE(DeleteFileA(path.c_str()));
}

// Test media for the preview tests, made once per test suite in a temporary
// folder: a blue movie with a red top-left quadrant (96 x 64) and files that
// give no picture. Helpers read the quadrant colours of a picture.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <string>
#include <vector>

#include "bitmapex/CBitmapEx.h"
#include "tests/mediafixtures/MediaFixtures.h"
#include "tests/mediafixtures/MediaReadback.h"
#include "tests/support/TestFiles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace mf = mediafixtures;

using testfiles::Ansi;
using testfiles::Utf8;

// An AVI whose video stream carries a coding that no decoder knows.
inline bool MakeUnknownCodecAvi(const std::string& path) {
    AVFormatContext* fmt = nullptr;
    if (avformat_alloc_output_context2(&fmt, nullptr, "avi", path.c_str()) < 0)
        return false;
    // Below normal compliance the muxer accepts a codec tag that does not match the stream's codec
    // id, which the tag set below relies on.
    fmt->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
    bool ok = false;
    AVStream* st = avformat_new_stream(fmt, nullptr);
    if (st) {
        st->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        st->codecpar->codec_id = AV_CODEC_ID_MPEG4;
        // The AVI header carries this tag; reading the file back maps it to no known coding, so
        // the stream finds no decoder.
        st->codecpar->codec_tag = MKTAG('Q', 'Z', 'X', 'X');
        st->codecpar->width = 32;
        st->codecpar->height = 32;
        st->time_base = AVRational{1, 30};
        if (avio_open(&fmt->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(fmt, nullptr) >= 0) {
            ok = true;
            // Five 64-byte packets of filler, each a key frame one tick of 1/30 s apart; the loop
            // stops at the first failed step.
            for (int i = 0; i < 5 && ok; i++) {
                AVPacket* pkt = av_packet_alloc();
                ok = pkt && av_new_packet(pkt, 64) == 0;
                if (ok) {
                    memset(pkt->data, 0x5a, 64);
                    pkt->pts = pkt->dts = i;
                    pkt->duration = 1;
                    pkt->flags = AV_PKT_FLAG_KEY;
                    ok = av_interleaved_write_frame(fmt, pkt) == 0;
                }
                av_packet_free(&pkt);
            }
            ok = ok && av_write_trailer(fmt) == 0;
        }
    }
    // The output file is open only if avio_open was reached and succeeded, so it is closed only
    // then; the context is freed on every path past allocation.
    if (fmt->pb)
        avio_closep(&fmt->pb);
    avformat_free_context(fmt);
    return ok;
}

// An MP4 movie of frames solid blue pictures coded with B-frames allowed:
// the decoder holds pictures back for reordering, so a short file gives its
// first picture only when the decoder is drained.
inline bool MakeReorderedMp4(const std::string& path, int frames) {
    AVFormatContext* fmt = nullptr;
    if (avformat_alloc_output_context2(&fmt, nullptr, "mp4", path.c_str()) < 0)
        return false;
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    AVCodecContext* enc = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    AVStream* st = nullptr;
    bool ok = false;
    if (enc && frame && pkt) {
        enc->width = 64;
        enc->height = 48;
        enc->pix_fmt = AV_PIX_FMT_YUV420P;
        enc->time_base = AVRational{1, 30};
        enc->framerate = AVRational{30, 1};
        // Up to two B-frames let the encoder reorder frames, so packets, and on reading back,
        // pictures, come out later than the frames that made them.
        enc->max_b_frames = 2;
        enc->thread_count = 1;
        // The MP4 muxer takes the codec headers from extradata, which this flag makes the encoder
        // fill when it opens.
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(enc, codec, nullptr) >= 0 && (st = avformat_new_stream(fmt, nullptr)) != nullptr &&
             avcodec_parameters_from_context(st->codecpar, enc) >= 0;
        if (ok) {
            st->time_base = enc->time_base;
            ok = avio_open(&fmt->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(fmt, nullptr) >= 0;
        }
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = 64;
        frame->height = 48;
        ok = ok && av_frame_get_buffer(frame, 0) >= 0;
        // The loop runs frames + 1 times, and the last pass sends a null frame to drain the
        // encoder. With frames = 2, passes 0 and 1 send pictures and pass 2 flushes the held-back
        // packets.
        for (int i = 0; ok && i <= frames; i++) {
            AVFrame* in = nullptr;
            if (i < frames) {
                ok = av_frame_make_writable(frame) >= 0;
                for (int y = 0; y < 48; y++)
                    memset(frame->data[0] + y * frame->linesize[0], 41, 64);
                // For 4:2:0 the chroma planes are half size both ways: 24 rows of 32 bytes for a
                // 64x48 picture.
                for (int y = 0; y < 24; y++) {
                    memset(frame->data[1] + y * frame->linesize[1], 240, 32);
                    memset(frame->data[2] + y * frame->linesize[2], 110, 32);
                }
                frame->pts = i;
                in = frame;
            }
            ok = ok && avcodec_send_frame(enc, in) >= 0;
            while (ok && avcodec_receive_packet(enc, pkt) == 0) {
                // Packets carry encoder time-base stamps, and avformat_write_header may change the
                // stream's time base, so they are rescaled before writing.
                av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
                pkt->stream_index = st->index;
                ok = av_interleaved_write_frame(fmt, pkt) >= 0;
            }
        }
        ok = ok && av_write_trailer(fmt) >= 0;
    }
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&enc);
    if (fmt->pb)
        avio_closep(&fmt->pb);
    avformat_free_context(fmt);
    return ok;
}

// Red comes from bits 16 to 23, green from 8 to 15 and blue from the low byte; the top byte is
// dropped.
inline mf::Rgb RgbOf(CBitmapEx::Pixel p) { return mf::Rgb{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)}; }

// The colour at the centre of each quadrant, for a picture turned any way.
struct Quadrants {
    mf::Rgb topLeft, topRight, bottomLeft, bottomRight;
};

// Samples the quarter points: in a 96x64 picture these are (24,16), (72,16), (24,48) and (72,48),
// the centres of its 48x32 quadrants; a turned 64x96 picture gives (16,24) onward.
inline Quadrants QuadrantsOf(const CBitmapEx& bmp) {
    const long w = bmp.GetWidth(), h = bmp.GetHeight();
    auto at = [&](long x, long y) { return RgbOf(bmp.GetPixel(x, y)); };
    return {at(w / 4, h / 4), at(3 * w / 4, h / 4), at(w / 4, 3 * h / 4), at(3 * w / 4, 3 * h / 4)};
}

// The same points on a decoded frame, so a preview and a movie frame can be compared quadrant by
// quadrant.
inline Quadrants QuadrantsOf(const mf::Picture& pic) {
    const int w = pic.width, h = pic.height;
    return {pic.At(w / 4, h / 4), pic.At(3 * w / 4, h / 4), pic.At(w / 4, 3 * h / 4), pic.At(3 * w / 4, 3 * h / 4)};
}

// A distance up to 40 passes, allowing for colours shifted by lossy coding and colour conversion.
inline void ExpectClose(mf::Rgb got, mf::Rgb want, const char* where) {
    EXPECT_LE(mf::ColourDistance(got, want), 40)
        << where << ": got " << int(got.r) << "," << int(got.g) << "," << int(got.b) << " want " << int(want.r) << ","
        << int(want.g) << "," << int(want.b);
}

inline void ExpectQuadrants(const Quadrants& got, const Quadrants& want) {
    ExpectClose(got.topLeft, want.topLeft, "top left");
    ExpectClose(got.topRight, want.topRight, "top right");
    ExpectClose(got.bottomLeft, want.bottomLeft, "bottom left");
    ExpectClose(got.bottomRight, want.bottomRight, "bottom right");
}

// Makes the media once per suite into static members shared by all its tests; ready records
// whether every file was made, and each test's SetUp stops the test when it was not.
class PreviewMediaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch = new testfiles::ScratchFolder(L"lumovane_preview");
        folder = scratch->Wide() + L"\\";
        // Blue with a red top-left quadrant: 96 x 64, so each quadrant is 48 x 32.
        mf::VideoFixture fx;
        fx.width = 96;
        fx.height = 64;
        fx.spans = {{0.2, mf::kBlue}};
        fx.markTopLeft = true;
        fx.markColour = mf::kRed;
        marked = Path(L"marked.mov");
        // The chain stops at the first file that fails and leaves the later ones unmade; the
        // reordered movie has two frames.
        ready = mf::MakeVideoMov(marked, fx) && MakeReorderedMp4(Path(L"reordered.mp4"), 2) &&
                mf::MakeToneM4a(Path(L"tone.m4a"), mf::AudioCodec::Aac, 0.5, 440) &&
                mf::MakeGarbageFile(Path(L"garbage.mov"), 50000, 7) &&
                mf::MakeZeroedSamplesCopy(marked, Path(L"zeroed.mov")) && MakeUnknownCodecAvi(Path(L"unknown.avi"));
        // The level is process-wide and is not set back in TearDownTestSuite.
        av_log_set_level(AV_LOG_QUIET);  // the damaged files make the decoders talk
    }

    // The paths in folder and marked keep their values after teardown.
    static void TearDownTestSuite() {
        delete scratch;
        scratch = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(ready) << "the test media could not be made"; }

    // folder already ends in a backslash, so a bare file name is appended directly; the result is
    // converted to UTF-8.
    static std::string Path(const std::wstring& name) { return Utf8(folder + name); }

    inline static testfiles::ScratchFolder* scratch = nullptr;
    inline static std::wstring folder;  // with its trailing backslash
    inline static std::string marked;
    inline static bool ready = false;
};


// An unturned picture of the marked movie: red top-left, blue elsewhere.
inline const Quadrants kUpright{mf::kRed, mf::kBlue, mf::kBlue, mf::kBlue};

// qzfillmedia <folder>: writes the program's fill media into folder:
//   silent.mp2  one second of stereo silence (MPEG audio layer II, 44.1 kHz)
//   test.avi    one second of black pictures (MPEG-4 video in AVI, 640x360, 30 fps)
// The encoder library pads or repeats them to the length of each gap.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <stdio.h>
#include <string.h>

#include <string>

#include "encoder/src/EncodeAndWrite.h"
#include "encoder/src/FFmpegHolders.h"
#include "common/PathText.h"

namespace {

// One stream encoded into one file: open, Write frames, Finish.
struct OneStreamFile {
    // fmt owns the output context and its file, and enc owns the encoder. Begin makes both, then
    // the caller sets enc's parameters, and Open uses them to open the encoder, add the stream and
    // write the header.
    OutputContextPtr fmt;
    CodecContextPtr enc;
    AVStream* st = nullptr;  // fmt's
    PacketPtr pkt{av_packet_alloc()};

    bool Begin(const std::string& path, AVCodecID id) {
        const AVCodec* codec = avcodec_find_encoder(id);
        AVFormatContext* made = nullptr;
        // The muxer is chosen from the path's extension, .mp2 or .avi here.
        if (!pkt || !codec || avformat_alloc_output_context2(&made, nullptr, nullptr, path.c_str()) < 0)
            return false;
        fmt.reset(made);
        enc.reset(avcodec_alloc_context3(codec));
        return enc != nullptr;
    }

    bool Open(const std::string& path) {
        // The flag has to be set before avcodec_open2 so that the encoder puts its headers in
        // extradata for containers that want them there.
        if (fmt->oformat->flags & AVFMT_GLOBALHEADER)
            enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(enc.get(), enc->codec, nullptr) < 0)
            return false;
        st = avformat_new_stream(fmt.get(), nullptr);
        if (!st || avcodec_parameters_from_context(st->codecpar, enc.get()) < 0)
            return false;
        // Frame pts are counted in this time base: in samples for the sound, in pictures for the
        // video.
        st->time_base = enc->time_base;
        return avio_open(&fmt->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
               avformat_write_header(fmt.get(), nullptr) >= 0;
    }

    bool Write(AVFrame* frame) { return EncodeAndWrite(enc.get(), fmt.get(), st, pkt.get(), frame); }

    // Finish passes a null frame through Write before writing the trailer, and each step runs only
    // if the one before it succeeded.
    bool Finish() { return Write(nullptr) && av_write_trailer(fmt.get()) >= 0 && avio_closep(&fmt->pb) >= 0; }
};

bool MakeSilence(const std::string& path) {
    OneStreamFile f;
    if (!f.Begin(path, AV_CODEC_ID_MP2))
        return false;
    f.enc->sample_rate = 44100;
    f.enc->sample_fmt = AV_SAMPLE_FMT_S16;
    f.enc->bit_rate = 128000;
    f.enc->time_base = AVRational{1, 44100};
    av_channel_layout_default(&f.enc->ch_layout, 2);
    if (!f.Open(path))
        return false;
    FramePtr frame(av_frame_alloc());
    if (!frame)
        return false;
    frame->format = AV_SAMPLE_FMT_S16;
    frame->sample_rate = 44100;
    // MP2's frame size is 1152 samples, so the loop writes 39 frames, 44928 samples in all, and
    // the last frame reaches a little past one second.
    frame->nb_samples = f.enc->frame_size;
    av_channel_layout_default(&frame->ch_layout, 2);
    bool ok = av_frame_get_buffer(frame.get(), 0) >= 0;
    for (int64_t pos = 0; ok && pos < 44100; pos += frame->nb_samples) {
        // The frame is made writable before each fill because the encoder may still hold a
        // reference to the previous buffer.
        ok = av_frame_make_writable(frame.get()) >= 0;
        if (ok) {
            // The samples are packed signed 16-bit stereo: 2 bytes times 2 channels makes 4 bytes
            // per sample, all in data[0], and zero bytes are silence.
            memset(frame->data[0], 0, size_t(frame->nb_samples) * 4);
            frame->pts = pos;
            ok = f.Write(frame.get());
        }
    }
    return ok && f.Finish();
}

bool MakeBlack(const std::string& path) {
    OneStreamFile f;
    if (!f.Begin(path, AV_CODEC_ID_MPEG4))
        return false;
    f.enc->width = 640;
    f.enc->height = 360;
    f.enc->pix_fmt = AV_PIX_FMT_YUV420P;
    f.enc->time_base = AVRational{1, 30};
    f.enc->framerate = AVRational{30, 1};
    f.enc->gop_size = 30;
    f.enc->bit_rate = 200000;
    if (!f.Open(path))
        return false;
    FramePtr frame(av_frame_alloc());
    if (!frame)
        return false;
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = 640;
    frame->height = 360;
    bool ok = av_frame_get_buffer(frame.get(), 0) >= 0;
    for (int i = 0; ok && i < 30; i++) {
        ok = av_frame_make_writable(frame.get()) >= 0;
        if (!ok)
            break;
        for (int y = 0; y < 360; y++)
            memset(frame->data[0] + y * frame->linesize[0], 16, 640);
        for (int p = 1; p < 3; p++)
            for (int y = 0; y < 180; y++)
                memset(frame->data[p] + y * frame->linesize[p], 128, 320);
        // 30 pictures at a time base of 1/30 make one second.
        frame->pts = i;
        ok = f.Write(frame.get());
    }
    return ok && f.Finish();
}

}  // namespace

// The exit code is 2 for a wrong argument count, 1 when a file cannot be written, and 0 when both
// are written.
int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: qzfillmedia <folder>\n");
        return 2;
    }
    // FFmpeg's file protocol takes UTF-8 paths.
    std::string folder = Utf8FromAnsi(argv[1]);
    // A separator is added unless one already ends the folder. An empty folder stays empty, which
    // names the files in the current directory.
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    if (!MakeSilence(folder + "silent.mp2")) {
        // argv[1] is printed as given, not the UTF-8 text built from it.
        fprintf(stderr, "qzfillmedia: cannot write %ssilent.mp2\n", argv[1]);
        return 1;
    }
    if (!MakeBlack(folder + "test.avi")) {
        fprintf(stderr, "qzfillmedia: cannot write %stest.avi\n", argv[1]);
        return 1;
    }
    return 0;
}

// Test media writers: one encoder and one muxer per file, frames made in
// memory, the send/receive encoding API throughout.
#include "tests/mediafixtures/MediaFixtures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <windows.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "encoder/src/EncodeAndWrite.h"
#include "tests/support/TestFiles.h"

namespace mediafixtures {
namespace {

// fopen on a UTF-8 path.
FILE* OpenFile(const std::string& path, const wchar_t* mode) { return _wfopen(testfiles::Wide(path).c_str(), mode); }

// Deletion failures are ignored, so a file that cannot be removed is left behind without any
// report.
void RemoveFile(const std::string& path) { DeleteFileW(testfiles::Wide(path).c_str()); }

// Fixture making is not under test: only FFmpeg's errors are shown.
void QuietLog() {
    // The static flag lowers FFmpeg's log level to errors on the first call and skips the call
    // after that.
    static bool done = false;
    if (!done) {
        av_log_set_level(AV_LOG_ERROR);
        done = true;
    }
}

// One encoded stream written into one file.
class FixtureWriter {
public:
    // Frees whatever Begin and Open managed to allocate. The output is closed before the file is
    // removed, so an unfinished writer leaves no partial file on disk. Only a successful Finish
    // keeps the file.
    ~FixtureWriter() {
        avcodec_free_context(&enc);
        av_packet_free(&pkt);
        if (fmt) {
            if (fmt->pb)
                avio_closep(&fmt->pb);
            avformat_free_context(fmt);
        }
        if (!finished && !path.empty())
            RemoveFile(path);
    }

    // Sets up the container; the caller then configures Encoder() and calls Open().
    bool Begin(const std::string& file, const char* format, AVCodecID codecId) {
        QuietLog();
        path = file;
        // The muxer is chosen by the format name, not by the path's extension. On failure fmt
        // stays null, and the destructor checks for that.
        if (avformat_alloc_output_context2(&fmt, nullptr, format, path.c_str()) < 0)
            return false;
        const AVCodec* codec = avcodec_find_encoder(codecId);
        if (!codec)
            return false;
        enc = avcodec_alloc_context3(codec);
        pkt = av_packet_alloc();
        return enc && pkt;
    }

    AVCodecContext* Encoder() { return enc; }

    // Must follow Begin and the caller's encoder settings. The global-header flag has to be set
    // before avcodec_open2, because opening the encoder is what produces its extradata for the
    // container.
    bool Open(AVDictionary** codecOptions) {
        if (fmt->oformat->flags & AVFMT_GLOBALHEADER)
            enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(enc, enc->codec, codecOptions) < 0)
            return false;
        stream = avformat_new_stream(fmt, nullptr);
        if (!stream || avcodec_parameters_from_context(stream->codecpar, enc) < 0)
            return false;
        stream->time_base = enc->time_base;
        if (avio_open(&fmt->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
            return false;
        return avformat_write_header(fmt, nullptr) >= 0;
    }

    // Encodes frame (NULL drains the encoder) and writes what comes out.
    bool Write(AVFrame* frame) { return EncodeAndWrite(enc, fmt, stream, pkt, frame); }

    // Draining with a null frame writes the encoder's remaining packets before the trailer. If any
    // step fails, finished stays false and the destructor deletes the file.
    bool Finish() {
        if (!Write(nullptr) || av_write_trailer(fmt) < 0)
            return false;
        if (avio_closep(&fmt->pb) < 0)
            return false;
        finished = true;
        return true;
    }

private:
    std::string path;
    AVFormatContext* fmt = nullptr;
    AVCodecContext* enc = nullptr;
    AVStream* stream = nullptr;
    AVPacket* pkt = nullptr;
    bool finished = false;
};

struct Yuv {
    uint8_t y, u, v;
};

// Studio-range BT.601, as H.264 carries it by default.
Yuv ToYuv(Rgb c) {
    // Worked example: white (255,255,255) gives Y = 16 + 219 = 235 and U = V = 128 + 0 = 128.
    // Black gives 16, 128, 128.
    double y = 16.0 + (65.481 * c.r + 128.553 * c.g + 24.966 * c.b) / 255.0;
    double u = 128.0 + (-37.797 * c.r - 74.203 * c.g + 112.0 * c.b) / 255.0;
    double v = 128.0 + (112.0 * c.r - 93.786 * c.g - 18.214 * c.b) / 255.0;
    return {uint8_t(lrint(y)), uint8_t(lrint(u)), uint8_t(lrint(v))};
}

// Bounds are in the plane's own pixels and are exclusive at x1 and y1. Requires x0 <= x1.
void FillPlane(AVFrame* f, int plane, int x0, int y0, int x1, int y1, uint8_t value) {
    for (int y = y0; y < y1; y++)
        memset(f->data[plane] + y * f->linesize[plane] + x0, value, x1 - x0);
}

// Chroma planes are half size in each direction (4:2:0), so every chroma fill uses halved
// coordinates. The mark covers the top-left quarter: w/2 by h/2 in luma, w/4 by h/4 in chroma.
void PaintPicture(AVFrame* f, const VideoFixture& fx, Rgb colour, int64_t index) {
    int w = f->width, h = f->height;
    Yuv c = ToYuv(colour);
    FillPlane(f, 0, 0, 0, w, h, c.y);
    FillPlane(f, 1, 0, 0, w / 2, h / 2, c.u);
    FillPlane(f, 2, 0, 0, w / 2, h / 2, c.v);
    if (fx.markTopLeft) {
        Yuv m = ToYuv(fx.markColour);
        FillPlane(f, 0, 0, 0, w / 2, h / 2, m.y);
        FillPlane(f, 1, 0, 0, w / 4, h / 4, m.u);
        FillPlane(f, 2, 0, 0, w / 4, h / 4, m.v);
    }
    if (fx.pattern == VideoPattern::Moving) {
        // A scrolling ramp with a little grain and a block crossing the
        // picture: every frame differs, yet motion search finds its match.
        uint32_t seed = uint32_t(index) * 2654435761u + 1;
        // The ramp moves 3 steps along x + y per frame.
        int shift = int(index * 3);
        for (int y = 0; y < h; y++) {
            uint8_t* row = f->data[0] + y * f->linesize[0];
            for (int x = 0; x < w; x++) {
                seed = seed * 1664525u + 1013904223u;
                // The ramp term ranges from -32 to 31, and the grain adds 0 to 3 from two high
                // bits of the seed. Example: x = y = 0 at index 0 gives row[x] - 32 plus the
                // grain. The clamp keeps luma within studio range, 16 to 235.
                int v = row[x] + ((x + y + shift) & 63) - 32 + int((seed >> 29) & 3);
                row[x] = uint8_t(std::clamp(v, 16, 235));
            }
        }
        // The block side is a quarter of the smaller dimension. std::max(1, …) avoids a modulo by
        // zero when the block fills the picture. Example: for 640×480 the side is 120, and at
        // index 100 bx = 700 % 520 = 180 and by = 500 % 360 = 140.
        int size = std::min(w, h) / 4;
        int bx = int((index * 7) % std::max(1, w - size)), by = int((index * 5) % std::max(1, h - size));
        FillPlane(f, 0, bx, by, bx + size, by + size, 235);
    }
}

// Rounds to the nearest unit. Example: 1.5 s at 30 fps gives 45.
int64_t SecondsToUnits(double seconds, int unitsPerSecond) { return llrint(seconds * unitsPerSecond); }

// Where the content of the first "mdat" box lies in a QuickTime/MPEG-4
// file's bytes: [*begin, *end).
bool FindMediaData(const std::string& bytes, size_t* begin, size_t* end) {
    // Box sizes are big-endian, so bytes are read unsigned and shifted.
    auto byteAt = [&](size_t at) { return uint64_t(uint8_t(bytes[at])); };
    // Starting at 4 guarantees that the four size bytes before the type exist. The bytes are
    // scanned for the first occurrence of "mdat".
    for (size_t i = 4; i + 4 <= bytes.size(); i++) {
        if (memcmp(&bytes[i], "mdat", 4) != 0)
            continue;
        uint64_t size = (byteAt(i - 4) << 24) | (byteAt(i - 3) << 16) | (byteAt(i - 2) << 8) | byteAt(i - 1);
        *begin = i + 4;
        // A size of 1 means a 64-bit size follows the type, and the content then starts 8 bytes
        // later.
        if (size == 1 && i + 12 <= bytes.size()) {
            size = 0;
            for (int k = 0; k < 8; k++)
                size = (size << 8) | byteAt(i + 4 + k);
            *begin = i + 12;
        }
        *end = size_t(i - 4 + size);
        // A size of 0, or any size below a bare header, is rejected, as is a box that runs past
        // the end of the bytes.
        return size >= 8 && *end <= bytes.size() && *begin <= *end;
    }
    return false;
}

}  // namespace

bool MakeVideoMov(const std::string& path, const VideoFixture& fx) {
    if (fx.width <= 0 || fx.height <= 0 || fx.fps <= 0 || fx.spans.empty())
        return false;
    FixtureWriter w;
    if (!w.Begin(path, "mov", AV_CODEC_ID_H264))
        return false;
    AVCodecContext* enc = w.Encoder();
    // 4:2:0 needs even dimensions, so odd sizes are rounded down; for example, 641 becomes 640.
    enc->width = fx.width & ~1;
    enc->height = fx.height & ~1;
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    enc->time_base = AVRational{1, fx.fps};
    enc->framerate = AVRational{fx.fps, 1};
    enc->gop_size = fx.fps;  // a key frame every second keeps seeking cheap
    // Without B-frames, packets come out in the same order as frames go in.
    enc->max_b_frames = 0;
    enc->thread_count = 1;
    AVDictionary* opts = nullptr;
    // These options are handed to avcodec_open2 inside Open.
    av_dict_set(&opts, "preset", "ultrafast", 0);
    av_dict_set(&opts, "crf", "18", 0);
    bool opened = w.Open(&opts);
    // The dictionary is freed whether Open succeeded or not.
    av_dict_free(&opts);
    if (!opened)
        return false;

    AVFrame* frame = av_frame_alloc();
    frame->format = enc->pix_fmt;
    frame->width = enc->width;
    frame->height = enc->height;
    // A single frame is reused for every picture. av_frame_make_writable is needed before each
    // paint because the encoder may still hold a reference to the previous buffer.
    bool ok = av_frame_get_buffer(frame, 0) >= 0;
    int64_t index = 0, spanEnd = 0;
    double elapsed = 0;
    for (const ColourSpan& span : fx.spans) {
        if (!ok)
            break;
        elapsed += span.seconds;
        // Span ends are rounded from the running total rather than per span, so no drift builds
        // up. Example: four 0.1 s spans at 25 fps end at 2, 5, 8 and 10 frames, for a total of 10.
        // Rounding each 2.5 separately would give only 8.
        spanEnd = SecondsToUnits(elapsed, fx.fps);
        // A span that rounds to zero frames is never shown.
        for (; index < spanEnd && ok; index++) {
            ok = av_frame_make_writable(frame) >= 0;
            if (!ok)
                break;
            PaintPicture(frame, fx, span.colour, index);
            // The time base is 1/fps, so the pts is simply the frame number.
            frame->pts = index;
            ok = w.Write(frame);
        }
    }
    av_frame_free(&frame);
    // When ok is false, Finish is skipped and the destructor removes the file.
    return ok && w.Finish();
}

bool MakeSolidVideoMov(const std::string& path, int width, int height, double seconds, Rgb colour, int fps) {
    VideoFixture fx;
    fx.width = width;
    fx.height = height;
    fx.fps = fps;
    fx.spans.push_back({seconds, colour});
    return MakeVideoMov(path, fx);
}

// The frame rate is left at VideoFixture's default.
bool MakeMovingVideoMov(const std::string& path, int width, int height, double seconds, Rgb colour) {
    VideoFixture fx;
    fx.width = width;
    fx.height = height;
    fx.spans.push_back({seconds, colour});
    fx.pattern = VideoPattern::Moving;
    return MakeVideoMov(path, fx);
}

bool MakeAudioM4a(const std::string& path, const AudioFixture& fx) {
    if (fx.sampleRate <= 0 || fx.channels <= 0 || fx.spans.empty())
        return false;
    AVCodecID id = AV_CODEC_ID_AAC;
    AVSampleFormat sampleFmt = AV_SAMPLE_FMT_FLTP;
    // PCM is interleaved S16, ALAC is planar S16, and AAC (the default) is planar float.
    switch (fx.codec) {
    case AudioCodec::PcmS16le:
        id = AV_CODEC_ID_PCM_S16LE;
        sampleFmt = AV_SAMPLE_FMT_S16;
        break;
    case AudioCodec::PcmS16be:
        id = AV_CODEC_ID_PCM_S16BE;
        sampleFmt = AV_SAMPLE_FMT_S16;
        break;
    case AudioCodec::Alac:
        id = AV_CODEC_ID_ALAC;
        sampleFmt = AV_SAMPLE_FMT_S16P;
        break;
    case AudioCodec::Aac: break;
    }
    FixtureWriter w;
    if (!w.Begin(path, "mov", id))
        return false;
    AVCodecContext* enc = w.Encoder();
    enc->sample_rate = fx.sampleRate;
    enc->sample_fmt = sampleFmt;
    av_channel_layout_default(&enc->ch_layout, fx.channels);
    enc->time_base = AVRational{1, fx.sampleRate};
    // The bit rate is 96 kb/s per channel; for example, stereo gets 192000.
    if (id == AV_CODEC_ID_AAC)
        enc->bit_rate = 96000 * fx.channels;
    if (!w.Open(nullptr))
        return false;

    // When the encoder sets no frame size, it takes any count, so 1024 samples per frame is used.
    int frameSize = enc->frame_size > 0 ? enc->frame_size : 1024;
    AVFrame* frame = av_frame_alloc();
    frame->format = sampleFmt;
    frame->sample_rate = fx.sampleRate;
    av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
    frame->nb_samples = frameSize;
    // The buffer is sized for frameSize samples. A shorter final frame reuses it by lowering
    // nb_samples.
    bool ok = av_frame_get_buffer(frame, 0) >= 0;

    // The sample list: spans in order, each its own tone, phase continuous.
    std::vector<std::pair<int64_t, double>> ends;  // (end sample, frequency)
    double elapsed = 0;
    for (const ToneSpan& s : fx.spans) {
        elapsed += s.seconds;
        ends.push_back({SecondsToUnits(elapsed, fx.sampleRate), s.frequency});
    }
    // ends cannot be empty, because empty span lists are rejected at the top of the function.
    int64_t total = ends.back().first, pos = 0;
    size_t span = 0;
    double phase = 0;
    while (ok && pos < total) {
        ok = av_frame_make_writable(frame) >= 0;
        if (!ok)
            break;
        // Only the final frame can be shorter than frameSize.
        int n = int(std::min<int64_t>(frameSize, total - pos));
        frame->nb_samples = n;
        for (int i = 0; i < n; i++, pos++) {
            // The span advances when pos reaches its end, and zero-length spans are stepped over.
            // The span + 1 check holds the last span for any remaining samples.
            while (span + 1 < ends.size() && pos >= ends[span].first)
                span++;
            double freq = ends[span].second;
            // A frequency of 0 writes silence without advancing the phase.
            double v = freq > 0 ? fx.amplitude * sin(phase) : 0.0;
            // The phase carries across frames and span changes, so tone switches have no jump.
            // Example: 440 Hz at 44100 Hz steps about 0.0627 rad per sample.
            phase += 2 * M_PI * freq / fx.sampleRate;
            if (phase > 2 * M_PI)
                phase -= 2 * M_PI;
            for (int c = 0; c < fx.channels; c++) {
                switch (sampleFmt) {
                case AV_SAMPLE_FMT_S16:
                    // Interleaved samples sit at i * channels + c. An amplitude of 1.0 peaks at
                    // ±32767.
                    reinterpret_cast<int16_t*>(frame->data[0])[i * fx.channels + c] = int16_t(lrint(v * 32767));
                    break;
                case AV_SAMPLE_FMT_S16P:
                    reinterpret_cast<int16_t*>(frame->data[c])[i] = int16_t(lrint(v * 32767));
                    break;
                default: reinterpret_cast<float*>(frame->data[c])[i] = float(v); break;
                }
            }
        }
        // pos has already moved past these n samples, and the time base is 1/sampleRate, so the
        // pts is the frame's first sample.
        frame->pts = pos - n;
        ok = w.Write(frame);
    }
    av_frame_free(&frame);
    return ok && w.Finish();
}

bool MakeToneM4a(const std::string& path, AudioCodec codec, double seconds, double frequency, int sampleRate,
                 int channels) {
    AudioFixture fx;
    fx.codec = codec;
    fx.sampleRate = sampleRate;
    fx.channels = channels;
    fx.spans.push_back({seconds, frequency});
    return MakeAudioM4a(path, fx);
}

bool MakeMicrophoneM4a(const std::string& path, double seconds, double frequency) {
    return MakeToneM4a(path, AudioCodec::Aac, seconds, frequency, 44100, 1);
}

// Copies at most keepBytes. A shorter source simply ends the copy early and still succeeds. A
// keepBytes of 0 or less produces an empty file.
bool MakeTruncatedCopy(const std::string& source, const std::string& path, int64_t keepBytes) {
    FILE* in = OpenFile(source, L"rb");
    if (!in)
        return false;
    FILE* out = OpenFile(path, L"wb");
    if (!out) {
        fclose(in);
        return false;
    }
    char buf[65536];
    bool ok = true;
    while (keepBytes > 0) {
        size_t want = size_t(std::min<int64_t>(keepBytes, sizeof buf));
        size_t got = fread(buf, 1, want, in);
        if (got == 0)
            break;
        ok = fwrite(buf, 1, got, out) == got;
        if (!ok)
            break;
        keepBytes -= int64_t(got);
    }
    fclose(in);
    // fclose is checked because buffered writes can fail when the file is closed.
    ok = (fclose(out) == 0) && ok;
    if (!ok)
        RemoveFile(path);
    return ok;
}

bool MakeZeroedSamplesCopy(const std::string& source, const std::string& path) {
    // INT64_MAX is clamped to the end of the box, so all of the media data is zeroed.
    return MakeZeroedStretchCopy(source, path, 0, INT64_MAX);
}

// from and to are byte offsets from the start of the mdat content. They are clamped to that
// content, and the rest of the file is copied unchanged.
bool MakeZeroedStretchCopy(const std::string& source, const std::string& path, int64_t from, int64_t to) {
    std::string bytes = testfiles::ReadFileBytes(source);
    size_t begin = 0, end = 0;
    if (from < 0 || to <= from || !FindMediaData(bytes, &begin, &end))
        return false;
    // Example: begin = 48, end = 1048, from = 100, to = 5000 gives first = 148 and last = 1048.
    const size_t first = begin + size_t(std::min<int64_t>(from, int64_t(end - begin)));
    const size_t last = begin + size_t(std::min<int64_t>(to, int64_t(end - begin)));
    memset(&bytes[first], 0, last - first);
    return testfiles::WriteFileBytes(path, bytes);
}

// Finds the byte range within the mdat content covered by the chosen stream's packets whose pts
// lies in [fromSeconds, toSeconds). The offsets suit MakeZeroedStretchCopy.
bool MediaDataStretch(const std::string& path, bool video, double fromSeconds, double toSeconds, int64_t* from,
                      int64_t* to) {
    size_t begin = 0, end = 0;
    if (!FindMediaData(testfiles::ReadFileBytes(path), &begin, &end))
        return false;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0)
        return false;
    // index is -1 if probing fails or no such stream exists. The loop is then skipped and the call
    // returns false.
    int index = avformat_find_stream_info(fmt, nullptr) < 0
                    ? -1
                    : av_find_best_stream(fmt, video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    *from = INT64_MAX;
    *to = 0;
    AVPacket* pkt = av_packet_alloc();
    while (index >= 0 && pkt && av_read_frame(fmt, pkt) >= 0) {
        double t = pkt->pts * av_q2d(fmt->streams[index]->time_base);
        // The 1e-9 margin puts a packet that lands exactly on a rounded boundary on the intended
        // side. Packets with an unknown position (pos of -1) fall below begin and are skipped.
        if (pkt->stream_index == index && pkt->pos >= int64_t(begin) && t >= fromSeconds - 1e-9 &&
            t < toSeconds - 1e-9) {
            *from = std::min(*from, pkt->pos - int64_t(begin));
            *to = std::max(*to, pkt->pos + pkt->size - int64_t(begin));
        }
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&fmt);
    // Returns true only if at least one packet matched, since *from starts at INT64_MAX and *to at
    // 0.
    return *to > *from;
}

bool MakeGarbageFile(const std::string& path, int64_t bytes, uint32_t seed) {
    FILE* out = OpenFile(path, L"wb");
    if (!out)
        return false;
    bool ok = true;
    // Zero is replaced with 1 because a xorshift state of zero stays zero forever.
    uint32_t x = seed ? seed : 1;
    for (int64_t i = 0; i < bytes && ok; i++) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Each step writes the low byte of the state, so a given seed always produces the same
        // file.
        ok = fputc(int(x & 0xff), out) != EOF;
    }
    ok = (fclose(out) == 0) && ok;
    if (!ok)
        RemoveFile(path);
    return ok;
}

}  // namespace mediafixtures

// Movie readers for tests: demux, decode with the send/receive API, convert
// pictures to RGB with swscale.
#include "tests/mediafixtures/MediaReadback.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <math.h>

#include <algorithm>
#include <numeric>

namespace mediafixtures {
namespace {

// One input file with one decoder open on its best stream of a kind.
class StreamReader {
public:
    // Tears down in any state, including after a failed Open: the members start as null, and these
    // FFmpeg free functions accept null and reset each pointer to null.
    ~StreamReader() {
        avcodec_free_context(&dec);
        avformat_close_input(&fmt);
        av_packet_free(&pkt);
        av_frame_free(&frame);
    }

    // The steps must run in this order. Probing stream info fills the codec parameters, the best
    // stream of the kind picks its decoder, and those parameters are copied into a fresh context.
    // Any failure returns false at once, and whatever was already allocated is released by the
    // destructor. A file with no stream of the kind fails here.
    bool Open(const std::string& path, AVMediaType type) {
        if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0)
            return false;
        if (avformat_find_stream_info(fmt, nullptr) < 0)
            return false;
        const AVCodec* codec = nullptr;
        index = av_find_best_stream(fmt, type, -1, -1, &codec, 0);
        if (index < 0 || !codec)
            return false;
        dec = avcodec_alloc_context3(codec);
        if (!dec || avcodec_parameters_to_context(dec, fmt->streams[index]->codecpar) < 0)
            return false;
        dec->thread_count = 1;
        pkt = av_packet_alloc();
        frame = av_frame_alloc();
        return pkt && frame && avcodec_open2(dec, codec, nullptr) >= 0;
    }

    // The next decoded frame, or NULL at the end of the stream.
    AVFrame* Next() {
        // First tries to take a frame the decoder already holds. EAGAIN means it needs input, so
        // one more packet is read and the loop tries again. When reading fails, a single null
        // packet puts the decoder into drain mode, and the loop keeps receiving buffered frames
        // until it reports the end. The frame returned is the reader's own, refilled by the next
        // call.
        for (;;) {
            int ret = avcodec_receive_frame(dec, frame);
            if (ret >= 0)
                return frame;
            // AVERROR_EOF after draining and any decoding error both end the stream here.
            if (ret != AVERROR(EAGAIN))
                return nullptr;
            if (eof)
                return nullptr;
            ret = av_read_frame(fmt, pkt);
            if (ret < 0) {
                eof = true;
                avcodec_send_packet(dec, nullptr);
                continue;
            }
            // Packets of other streams are dropped, and a packet the decoder rejects is skipped
            // without stopping the read.
            if (pkt->stream_index == index)
                avcodec_send_packet(dec, pkt);
            av_packet_unref(pkt);
        }
    }

    // Converts from the chosen stream's time base; with 1/15360, a timestamp of 15360 gives 1.0 s.
    double Seconds(int64_t ts) const { return ts * av_q2d(fmt->streams[index]->time_base); }
    AVCodecContext* Decoder() { return dec; }

private:
    AVFormatContext* fmt = nullptr;
    AVCodecContext* dec = nullptr;
    AVPacket* pkt = nullptr;
    AVFrame* frame = nullptr;
    int index = -1;
    bool eof = false;
};

// Prefers the decoder's best-effort timestamp and falls back to pts; the result can still be
// AV_NOPTS_VALUE.
int64_t FrameTime(const AVFrame* f) {
    return f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
}

// Builds a scaler for this one frame at the same size, converting to packed RGB24 with point
// sampling, and frees it afterwards. The destination stride is exactly width*3, which the indexing
// in Picture::At relies on. Returns false only when no scaler can be made for the frame's pixel
// format.
bool ToPicture(const AVFrame* f, Picture* out) {
    SwsContext* sws = sws_getContext(f->width, f->height, AVPixelFormat(f->format), f->width, f->height,
                                     AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
    if (!sws)
        return false;
    out->width = f->width;
    out->height = f->height;
    out->rgb.assign(size_t(f->width) * f->height * 3, 0);
    uint8_t* dst[4] = {out->rgb.data()};
    int dstStride[4] = {f->width * 3};
    sws_scale(sws, f->data, f->linesize, 0, f->height, dst, dstStride);
    sws_freeContext(sws);
    return true;
}

// Reads one sample as a float in about [-1, 1). Planar formats index the channel's own plane at i;
// interleaved formats index data[0] at i*channels+channel. Integers are divided by 2^15 or 2^31,
// so int16 -16384 gives -0.5. Formats not listed read as 0.
float SampleAt(const AVFrame* f, int channel, int i) {
    int channels = f->ch_layout.nb_channels;
    switch (f->format) {
    case AV_SAMPLE_FMT_FLTP: return reinterpret_cast<const float*>(f->extended_data[channel])[i];
    case AV_SAMPLE_FMT_FLT: return reinterpret_cast<const float*>(f->data[0])[i * channels + channel];
    case AV_SAMPLE_FMT_S16P: return reinterpret_cast<const int16_t*>(f->extended_data[channel])[i] / 32768.0f;
    case AV_SAMPLE_FMT_S16: return reinterpret_cast<const int16_t*>(f->data[0])[i * channels + channel] / 32768.0f;
    case AV_SAMPLE_FMT_S32P:
        return float(reinterpret_cast<const int32_t*>(f->extended_data[channel])[i] / 2147483648.0);
    case AV_SAMPLE_FMT_S32:
        return float(reinterpret_cast<const int32_t*>(f->data[0])[i * channels + channel] / 2147483648.0);
    default: return 0.0f;
    }
}

}  // namespace

// Returns info with opened false when the file cannot be opened or probed. The header facts come
// from the best video and audio streams. Every packet is then read: video packets are counted, and
// audio's end is the largest pts+duration. For example, 90 packets at 30 fps give 3.0 s of video.
MediaInfo ProbeMedia(const std::string& path) {
    MediaInfo info;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0)
        return info;
    if (avformat_find_stream_info(fmt, nullptr) < 0) {
        avformat_close_input(&fmt);
        return info;
    }
    info.opened = true;
    info.formatName = fmt->iformat->name;
    if (const AVDictionaryEntry* e = av_dict_get(fmt->metadata, "major_brand", nullptr, 0))
        info.majorBrand = e->value;
    // Each index is -1 when that kind is absent; packet stream indices are never negative, so the
    // loop below then counts nothing for it.
    int vi = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    int ai = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (vi >= 0) {
        const AVCodecParameters* p = fmt->streams[vi]->codecpar;
        VideoStreamInfo& v = info.video;
        v.present = true;
        v.codec = avcodec_get_name(p->codec_id);
        if (const char* prof = avcodec_profile_name(p->codec_id, p->profile))
            v.profile = prof;
        v.level = p->level;
        if (const char* pf = av_get_pix_fmt_name(AVPixelFormat(p->format)))
            v.pixelFormat = pf;
        v.width = p->width;
        v.height = p->height;
        v.frameRate = av_q2d(fmt->streams[vi]->avg_frame_rate);
    }
    if (ai >= 0) {
        const AVCodecParameters* p = fmt->streams[ai]->codecpar;
        AudioStreamInfo& a = info.audio;
        a.present = true;
        a.codec = avcodec_get_name(p->codec_id);
        if (const char* prof = avcodec_profile_name(p->codec_id, p->profile))
            a.profile = prof;
        a.channels = p->ch_layout.nb_channels;
        a.sampleRate = p->sample_rate;
    }
    // Count what the streams really hold instead of trusting the headers.
    AVPacket* pkt = av_packet_alloc();
    int64_t audioEnd = 0;
    while (av_read_frame(fmt, pkt) >= 0) {
        if (pkt->stream_index == vi)
            info.video.frames++;
        // In a 1/44100 time base, a last packet at 131072 with duration 1024 ends at 132096, about
        // 2.995 s; packets without pts are ignored.
        if (pkt->stream_index == ai && pkt->pts != AV_NOPTS_VALUE)
            audioEnd = std::max(audioEnd, pkt->pts + pkt->duration);
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    // An unknown average rate (0) leaves seconds at 0 instead of dividing by zero.
    if (vi >= 0 && info.video.frameRate > 0)
        info.video.seconds = info.video.frames / info.video.frameRate;
    if (ai >= 0)
        info.audio.seconds = audioEnd * av_q2d(fmt->streams[ai]->time_base);
    avformat_close_input(&fmt);
    return info;
}

// No bounds check: x must lie in [0, width) and y in [0, height).
Rgb Picture::At(int x, int y) const {
    const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
}

// The rectangle is clamped to the picture; an empty or wholly outside rectangle returns the
// all-zero Rgb. The means are truncated, so values 254 and 255 average to 254.
Rgb Picture::Mean(int x0, int y0, int x1, int y1) const {
    uint64_t sum[3] = {0, 0, 0};
    uint64_t n = 0;
    for (int y = std::max(0, y0); y < std::min(height, y1); y++) {
        for (int x = std::max(0, x0); x < std::min(width, x1); x++, n++) {
            const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
            sum[0] += p[0];
            sum[1] += p[1];
            sum[2] += p[2];
        }
    }
    if (n == 0)
        return {};
    return {uint8_t(sum[0] / n), uint8_t(sum[1] / n), uint8_t(sum[2] / n)};
}

// Covers the middle quarter of each side: 320x240 gives [120,200) x [90,150), 80x60 pixels.
Rgb Picture::Centre() const { return Mean(width * 3 / 8, height * 3 / 8, width * 5 / 8, height * 5 / 8); }

// Times are visited in ascending order through an index permutation, so one decoding pass serves
// them all, and each result is stored at its original position. The last decoded picture is held
// in prev. When a frame at t arrives, every pending time earlier than t (less 1e-6) gets prev.
// With frames at 0 and 0.0333, a time of 0.02 gets the frame at 0.
bool PicturesAt(const std::string& path, const std::vector<double>& seconds, std::vector<Picture>* out) {
    out->assign(seconds.size(), Picture());
    StreamReader r;
    if (!r.Open(path, AVMEDIA_TYPE_VIDEO))
        return false;
    std::vector<size_t> order(seconds.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return seconds[a] < seconds[b]; });

    AVFrame* prev = av_frame_alloc();
    bool havePrev = false;
    double prevTime = 0, prevDuration = 0;
    size_t next = 0;
    bool ok = true;
    while (next < order.size() && ok) {
        AVFrame* f = r.Next();
        // At the end of the stream, a huge t makes every remaining time fall to the last picture.
        double t = f ? r.Seconds(FrameTime(f)) : 1e300;
        // Every asked time before this frame shows the previous one.
        while (next < order.size() && seconds[order[next]] < t - 1e-6) {
            // Fails for a time before the first picture, or, after the stream has ended, at or
            // past the last picture's end.
            if (!havePrev || (!f && seconds[order[next]] >= prevTime + prevDuration)) {
                ok = false;
                break;
            }
            ok = ToPicture(prev, &(*out)[order[next]]);
            next++;
        }
        if (!f)
            break;
        // The duration comes from the packet duration if known, otherwise from the gap since the
        // previous frame; only a first frame with neither gets 0.04 s. With time base 1/15360, a
        // duration of 512 gives 0.0333 s.
        prevDuration = f->pkt_duration > 0 ? r.Seconds(f->pkt_duration) : (havePrev ? t - prevTime : 0.04);
        prevTime = t;
        av_frame_unref(prev);
        // Moves the reference out of the reader's frame, so the next Next() can refill it without
        // losing this picture.
        av_frame_move_ref(prev, f);
        havePrev = true;
    }
    av_frame_free(&prev);
    // True only when every asked time received a picture.
    return ok && next == order.size();
}

// A video stream that decodes to no pictures still returns true with an empty list. A conversion
// failure returns false and keeps the entries gathered so far.
bool EveryPicture(const std::string& path, std::vector<ShownPicture>* out) {
    out->clear();
    StreamReader r;
    if (!r.Open(path, AVMEDIA_TYPE_VIDEO))
        return false;
    while (AVFrame* f = r.Next()) {
        ShownPicture shown;
        Picture picture;
        if (!ToPicture(f, &picture))
            return false;
        shown.seconds = r.Seconds(FrameTime(f));
        shown.centre = picture.Centre();
        // Damaged when the decoder set any decode-error flag or marked the frame corrupt.
        shown.damaged = f->decode_error_flags != 0 || (f->flags & AV_FRAME_FLAG_CORRUPT) != 0;
        out->push_back(shown);
        av_frame_unref(f);
    }
    return true;
}

// Sample positions come from timestamps: pos is re-derived from each frame that has one, and
// otherwise counts on. Samples whose index lies in [first, first+count) are kept. For example,
// seconds 1.5 and length 0.25 at 44100 Hz keep 66150 up to 77175.
bool AudioAt(const std::string& path, double seconds, double length, std::vector<std::vector<float>>* channels,
             int* sampleRate) {
    channels->clear();
    StreamReader r;
    if (!r.Open(path, AVMEDIA_TYPE_AUDIO))
        return false;
    int rate = r.Decoder()->sample_rate;
    *sampleRate = rate;
    int64_t first = llrint(seconds * rate);
    int64_t count = llrint(length * rate);
    int64_t pos = -1;  // sample index of the next decoded sample
    while (AVFrame* f = r.Next()) {
        int64_t ts = FrameTime(f);
        // A first frame without a timestamp starts at sample 0; later ones continue the count.
        if (pos < 0 || ts != AV_NOPTS_VALUE)
            pos = ts != AV_NOPTS_VALUE ? llrint(r.Seconds(ts) * rate) : 0;
        int nch = f->ch_layout.nb_channels;
        // The channel count is fixed by the first decoded frame.
        if (channels->empty())
            channels->assign(size_t(nch), {});
        for (int i = 0; i < f->nb_samples; i++, pos++) {
            if (pos < first || pos >= first + count)
                continue;
            for (int c = 0; c < nch && c < int(channels->size()); c++)
                (*channels)[c].push_back(SampleAt(f, c, i));
        }
        // Stops decoding once the window is passed.
        if (pos >= first + count)
            break;
    }
    // A window reaching past the audio's end yields fewer samples and so returns false.
    return !channels->empty() && int64_t((*channels)[0].size()) == count;
}

// Runs the Goertzel recurrence over all samples, then takes the squared magnitude of the DFT term
// at the frequency. Scaling by 2/N turns it into a sine's amplitude: 44100 samples of 0.5*sin at
// 440 Hz give a magnitude of 11025, so 2*11025/44100 = 0.5. Windows that do not hold whole cycles
// leak and read lower.
double ToneLevel(const std::vector<float>& samples, int sampleRate, double frequency) {
    if (samples.empty())
        return 0;
    double w = 2 * M_PI * frequency / sampleRate;
    double coeff = 2 * cos(w), s1 = 0, s2 = 0;
    for (float x : samples) {
        double s0 = x + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    // The max guards against rounding making the power slightly negative.
    return 2 * sqrt(std::max(0.0, power)) / samples.size();
}

// A sine of amplitude A gives A/sqrt(2), so 0.5 gives about 0.354; empty input gives 0.
double RmsLevel(const std::vector<float>& samples) {
    if (samples.empty())
        return 0;
    double sum = 0;
    for (float x : samples)
        sum += double(x) * x;
    return sqrt(sum / samples.size());
}

// The components are promoted to int before subtracting, so nothing wraps: (250,3,0) against red
// gives 5.
int ColourDistance(Rgb a, Rgb b) { return std::max({abs(a.r - b.r), abs(a.g - b.g), abs(a.b - b.b)}); }

}  // namespace mediafixtures

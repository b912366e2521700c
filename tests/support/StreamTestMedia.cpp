/*
 * Reads the packets of one stream of a media file through libavformat, and builds the bytes that
 * the stream tests feed a receiver: encoded tone streams, the rtpmap and fmtp lines for each audio
 * codec, mirror headers and RTP packets. EncodeTone writes a fixture with MakeToneM4a and reads it
 * back with ReadStreamPackets. FmtpFor then reads the extradata that this read left. Fields are
 * written big-endian in RTP packets and little-endian in mirror headers.
 */
#include "tests/support/StreamTestMedia.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <stdio.h>
#include <string.h>

#include "core/ZDBaseBuffer.h"

#include <algorithm>

// Returns false when the file does not open or has no stream of the asked kind. Packets of other
// streams are skipped.
bool ReadStreamPackets(const std::string& path, bool video, EncodedStream* out) {
    *out = EncodedStream();
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0)
        return false;
    bool ok = false;
    AVPacket* pkt = av_packet_alloc();
    int index = av_find_best_stream(fmt, video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index >= 0 && pkt) {
        AVStream* st = fmt->streams[index];
        AVCodecParameters* par = st->codecpar;
        out->extradata.assign(par->extradata, par->extradata + par->extradata_size);
        out->timeBaseNum = st->time_base.num;
        out->timeBaseDen = st->time_base.den;
        out->sampleRate = par->sample_rate;
        out->channels = par->ch_layout.nb_channels;
        out->width = par->width;
        out->height = par->height;
        out->codec = avcodec_get_name(par->codec_id);
        while (av_read_frame(fmt, pkt) >= 0) {
            if (pkt->stream_index == index) {
                out->packets.emplace_back(pkt->data, pkt->data + pkt->size);
                out->pts.push_back(pkt->pts);
                out->key.push_back((pkt->flags & AV_PKT_FLAG_KEY) != 0);
            }
            // Each copied packet is unreffed so that the one AVPacket can take the next read.
            av_packet_unref(pkt);
        }
        ok = true;
    }
    av_packet_free(&pkt);
    avformat_close_input(&fmt);
    return ok;
}

bool EncodeTone(const std::string& path, mediafixtures::AudioCodec codec, double seconds, double frequency,
                EncodedStream* out) {
    if (!mediafixtures::MakeToneM4a(path, codec, seconds, frequency, 44100, 2) || !ReadStreamPackets(path, false, out))
        return false;
    // For PCM, the packets as read are joined and cut again into pieces of 352 frames of 4 bytes
    // (two 16-bit channels), with pts counted in frames at 44100 per second. For example, the
    // third piece starts at byte 2816 and so has pts 704.
    if (codec == mediafixtures::AudioCodec::PcmS16le) {
        std::vector<uint8_t> all;
        for (const auto& p : out->packets)
            all.insert(all.end(), p.begin(), p.end());
        out->packets.clear();
        out->pts.clear();
        const size_t step = 352 * 4;
        for (size_t at = 0; at < all.size(); at += step) {
            size_t n = std::min(step, all.size() - at);
            out->packets.emplace_back(all.begin() + (ptrdiff_t)at, all.begin() + (ptrdiff_t)(at + n));
            out->pts.push_back((int64_t)(at / 4));
        }
        out->timeBaseNum = 1;
        out->timeBaseDen = 44100;
    }
    // True only when at least one packet came out.
    return !out->packets.empty();
}

std::string RtpmapFor(mediafixtures::AudioCodec codec) {
    switch (codec) {
    case mediafixtures::AudioCodec::PcmS16le: return "96 L16/44100/2";
    case mediafixtures::AudioCodec::Alac: return "96 AppleLossless";
    default: return "96 mpeg4-generic/44100/2";
    }
}

std::string FmtpFor(mediafixtures::AudioCodec codec, const EncodedStream& stream) {
    if (codec == mediafixtures::AudioCodec::Aac)
        return "96 mode=AAC-hbr; sizelength=13; indexlength=3; indexdeltalength=3; constantDuration=1024";
    if (codec != mediafixtures::AudioCodec::Alac)
        return "";
    // The ALAC cookie as the receiver's fmtp spells it: the 24 bytes after
    // the atom's "alac" tag and version.
    const std::vector<uint8_t>& c = stream.extradata;
    // base stays 0 when no "alac" tag is found, and the first 24 bytes are then read as the
    // cookie.
    size_t base = 0;
    for (size_t i = 0; i + 4 <= c.size(); i++) {
        if (memcmp(&c[i], "alac", 4) == 0) {
            // Skips the 4-byte tag and the 4-byte version after it.
            base = i + 8;
            break;
        }
    }
    // A cookie shorter than 24 bytes past base gives no fmtp line.
    if (c.size() < base + 24)
        return "";
    auto be32 = [&](size_t at) {
        return (unsigned)c[at] << 24 | (unsigned)c[at + 1] << 16 | (unsigned)c[at + 2] << 8 | c[at + 3];
    };
    auto be16 = [&](size_t at) { return (unsigned)c[at] << 8 | c[at + 1]; };
    char text[160];
    // In order: a 32-bit value, six single bytes, a 16-bit value and three 32-bit values, each
    // read big-endian.
    snprintf(text, sizeof text, "96 %u %u %u %u %u %u %u %u %u %u %u", be32(base), c[base + 4], c[base + 5],
             c[base + 6], c[base + 7], c[base + 8], c[base + 9], be16(base + 10), be32(base + 12), be32(base + 16),
             be32(base + 20));
    return text;
}

std::vector<float> ChannelOfS16(const std::vector<int16_t>& samples, int channels, int channel) {
    std::vector<float> out;
    // Samples are interleaved, so this takes every channels-th sample from the channel's offset.
    // Dividing by 32768 puts the values in [-1, 1).
    for (size_t i = (size_t)channel; i < samples.size(); i += (size_t)channels)
        out.push_back(samples[i] / 32768.0f);
    return out;
}

ZDBaseBuffer* NewBuffer(const std::vector<uint8_t>& bytes) {
    // The buffer is sized to the bytes, and nothing is assigned for empty input. A null from
    // Create is returned as it is.
    ZDBaseBuffer* buffer = ZDBaseBuffer::Create((unsigned)bytes.size());
    if (buffer && !bytes.empty())
        buffer->Assign(bytes.data(), (unsigned)bytes.size());
    return buffer;
}

std::vector<uint8_t> MakeMirrorHeader(uint8_t kind, uint8_t orientation, double seconds, float width, float height) {
    std::vector<uint8_t> h(128, 0);
    auto le32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            h[at + (size_t)i] = (uint8_t)(v >> (8 * i));
    };
    h[4] = kind;
    h[5] = orientation;
    // Splits the seconds into a whole part at byte 12 and a fraction of 2^32-1 at byte 8. For
    // example, 2.5 s gives 2 and 0x7FFFFFFF.
    uint32_t whole = (uint32_t)seconds;
    le32(8, (uint32_t)((seconds - whole) * 4294967295.0));
    le32(12, whole);
    uint32_t bits;
    // Width and height are stored as their float bit patterns at bytes 40 and 44.
    memcpy(&bits, &width, 4);
    le32(40, bits);
    memcpy(&bits, &height, 4);
    le32(44, bits);
    return h;
}

std::vector<uint8_t> MakeRtpPacket(uint32_t timestamp, uint16_t sequence, const std::vector<uint8_t>& payload) {
    // 0x80 is RTP version 2 with no padding, extension or CSRCs. 0x60 is payload type 96 without
    // the marker, matching the "96" of the rtpmap lines. The last four bytes are a fixed SSRC.
    const uint8_t header[12] = {0x80,
                                0x60,
                                (uint8_t)(sequence >> 8),
                                (uint8_t)sequence,
                                (uint8_t)(timestamp >> 24),
                                (uint8_t)(timestamp >> 16),
                                (uint8_t)(timestamp >> 8),
                                (uint8_t)timestamp,
                                0x12,
                                0x34,
                                0x56,
                                0x78};
    std::vector<uint8_t> p(sizeof header + payload.size());
    memcpy(p.data(), header, sizeof header);
    if (!payload.empty())
        memcpy(p.data() + sizeof header, payload.data(), payload.size());
    return p;
}

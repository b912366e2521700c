#include "media/StreamAudioConfig.h"

#include <limits.h>
#include <stdlib.h>

#include "core/StringUtil.h"
#include "core/TrackKeys.h"

int SplitSdpValue(const std::string& text, const std::string& separator, std::vector<std::string>& pieces) {
    return StringSplit(text, separator, pieces);
}

int SdpIntValue(const std::string& text) {
    long long v = strtoll(text.c_str(), nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return (int)v;
}

namespace {

void PutBE32(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

// Writes bits most significant first into a zeroed block.
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : bytes(out) {}
    void Put(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; i--) {
            if (bit % 8 == 0)
                bytes.push_back(0);
            if ((value >> i) & 1)
                bytes.back() |= (uint8_t)(0x80 >> (bit % 8));
            bit++;
        }
    }

private:
    std::vector<uint8_t>& bytes;
    int bit = 0;
};

// Reads bits most significant first; false once they run out.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t size) : bytes(data), bits(data ? size * 8 : 0) {}
    bool Get(int count, uint32_t* value) {
        *value = 0;
        for (int i = 0; i < count; i++, bit++) {
            if (bit >= bits)
                return false;
            *value = *value << 1 | ((bytes[bit / 8] >> (7 - bit % 8)) & 1);
        }
        return true;
    }

private:
    const uint8_t* bytes;
    size_t bits;
    size_t bit = 0;
};

}  // namespace

int AacConfigFrameLength(const uint8_t* config, size_t size) {
    BitReader bits(config, size);
    uint32_t type, rateIndex, skipped, shortFrames;
    if (!bits.Get(5, &type))
        return 0;
    if (type == 31) {
        if (!bits.Get(6, &type))
            return 0;
        type += 32;
    }
    if (!bits.Get(4, &rateIndex) || (rateIndex == 15 && !bits.Get(24, &skipped)) || !bits.Get(4, &skipped) ||
        !bits.Get(1, &shortFrames))
        return 0;
    switch (type) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 7:
    case 17:
    case 19:
    case 20:
    case 21:
    case 22: return shortFrames ? 960 : 1024;
    case 23:  // AAC-LD
    case 39:  // AAC-ELD
        return shortFrames ? 480 : 512;
    default: return 0;
    }
}

int StreamPacketFrames(uint32_t format, const std::string& fmtp, int channels, const uint8_t* config,
                       size_t configSize) {
    if (format == AUDIO_FORMAT_AAC || format == AUDIO_FORMAT_AAC_ELD)
        return AacConfigFrameLength(config, configSize);
    if (format != AUDIO_FORMAT_ALAC && format != AUDIO_FORMAT_LPCM)
        return 0;
    std::vector<std::string> pieces;
    const int count = SplitSdpValue(fmtp, " ", pieces);
    const int frames = count >= 2 ? SdpIntValue(pieces[1]) : 0;
    const int depth = format == AUDIO_FORMAT_ALAC && count >= 4 ? SdpIntValue(pieces[3]) : 16;
    // In 64 bits: any depth and channel count the fmtp can give (each within
    // the int range) make a frame of at most 2^59 bytes, never 0.
    const int64_t sampleBytes = depth > 16 ? ((int64_t)depth + 7) / 8 : 2;
    const int64_t frameBytes = (int64_t)(channels > 1 ? channels : 1) * sampleBytes;
    return frames > 0 && frames <= STREAM_PACKET_MAX_BYTES / frameBytes ? frames : 0;
}

std::vector<uint8_t> MakeAlacCookie(const std::vector<std::string>& fmtpPieces) {
    int n[12] = {};
    for (size_t i = 0; i < 12 && i < fmtpPieces.size(); i++)
        n[i] = SdpIntValue(fmtpPieces[i]);
    // A number cut to its field would describe another stream than the one
    // the fmtp names (260 channels as 4, a depth of 264305680 bits as 16).
    if (n[1] < 0 || n[11] < 0)
        return {};
    for (int i = 2; i <= 7; i++) {
        if (n[i] < 0 || n[i] > 255)
            return {};
    }
    std::vector<uint8_t> cookie(ALAC_COOKIE_SIZE, 0);
    PutBE32(&cookie[0], ALAC_COOKIE_SIZE);
    cookie[4] = 'a';
    cookie[5] = 'l';
    cookie[6] = 'a';
    cookie[7] = 'c';
    PutBE32(&cookie[12], (uint32_t)n[1]);
    for (int i = 2; i <= 7; i++)
        cookie[14 + i] = (uint8_t)n[i];
    // Decoders take the stream's rate from the cookie: without it the saved
    // file and every reader of it would run at 0 Hz.
    PutBE32(&cookie[32], (uint32_t)n[11]);
    return cookie;
}

std::vector<uint8_t> MakeAacEldConfig() { return {0xF8, 0xE8, 0x50, 0x00}; }

std::vector<uint8_t> MakeAacLcConfig(int sampleRate, int channels) {
    static const int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                 22050, 16000, 12000, 11025, 8000,  7350};
    int index = 15;
    for (int i = 0; i < (int)(sizeof kRates / sizeof kRates[0]); i++) {
        if (kRates[i] == sampleRate) {
            index = i;
            break;
        }
    }
    std::vector<uint8_t> config;
    BitWriter bits(config);
    bits.Put(2, 5);  // AAC LC
    bits.Put((uint32_t)index, 4);
    if (index == 15)
        bits.Put((uint32_t)sampleRate & 0xFFFFFF, 24);
    bits.Put(channels >= 1 && channels <= 7 ? (uint32_t)channels : 0, 4);
    bits.Put(0, 3);  // 1024 samples per frame, no core coder, no extension
    return config;
}

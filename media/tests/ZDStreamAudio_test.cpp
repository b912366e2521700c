// The stream audio decoder: SDP values to decoders and configurations, the
// guards of Decode, and packets of our FFmpeg's encoders decoded to the tone
// they carry.
#include "media/ZDStreamAudio.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "media/MediaLibraries.h"
#include "media/StreamAudioConfig.h"
#include "tests/support/StreamTestMedia.h"
#include "tests/mediafixtures/MediaReadback.h"
#include "tests/support/TestFiles.h"

using mediafixtures::AudioCodec;

// True between InitMediaLibraries and ShutdownMediaLibraries (media/MediaLibraries.cpp).
bool MediaLibrariesStarted();

struct ZDStreamAudioTestAccess {
    // The open decoder's context (borrowed), NULL when closed.
    static const AVCodecContext* CodecContext(const ZDStreamAudio& audio) { return audio.codecContext.get(); }
};

namespace {

std::vector<uint8_t> Extradata(const ZDStreamAudio& audio) {
    const AVCodecContext* c = ZDStreamAudioTestAccess::CodecContext(audio);
    if (!c || !c->extradata)
        return {};
    return std::vector<uint8_t>(c->extradata, c->extradata + c->extradata_size);
}

std::string CodecName(const ZDStreamAudio& audio) {
    const AVCodecContext* c = ZDStreamAudioTestAccess::CodecContext(audio);
    return c && c->codec ? c->codec->name : "";
}

// Collects what the decoder hands over.
struct Collector : IStreamAudioDelegate {
    int formats = 0;
    std::string sampleFormat;
    int channels = 0, sampleRate = 0;
    std::vector<int16_t> samples;
    int OnStreamFormat(ZDStreamAudio*, const char* name, int ch, int rate, int) override {
        formats++;
        sampleFormat = name;
        channels = ch;
        sampleRate = rate;
        return 0;
    }
    int OnStreamData(ZDStreamAudio*, const uint8_t* data, int bytes, int64_t) override {
        const int16_t* s = (const int16_t*)data;
        samples.insert(samples.end(), s, s + bytes / 2);
        return 0;
    }
};

}  // namespace

TEST(SplitSdpValue, PiecesBetweenSeparators) {
    struct Case {
        const char* text;
        const char* separator;
        std::vector<std::string> pieces;
    } cases[] = {
        {"96 mpeg4-generic/44100/2", " ", {"96", "mpeg4-generic/44100/2"}},
        {"mpeg4-generic/44100/2", "/", {"mpeg4-generic", "44100", "2"}},
        {"  96   352  ", " ", {"96", "352"}},
        {"", " ", {}},
        {"L16", "/", {"L16"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> pieces;
        EXPECT_EQ(SplitSdpValue(c.text, c.separator, pieces), (int)c.pieces.size()) << c.text;
        EXPECT_EQ(pieces, c.pieces) << c.text;
    }
}

TEST(ZDStreamAudio, AppleLosslessOpensWithTheCookieOfItsFmtp) {
    ZDStreamAudio audio;
    ASSERT_EQ(audio.Open("audio", "96 352 0 16 40 10 14 2 255 0 0 44100", "96 AppleLossless", nullptr), 0);
    EXPECT_EQ(audio.GetFormat(), (uint32_t)AUDIO_FORMAT_ALAC);
    EXPECT_EQ(audio.GetChannels(), 2);
    EXPECT_EQ(audio.GetSampleRate(), 44100);
    EXPECT_EQ(CodecName(audio), "alac");
    std::vector<uint8_t> expected = {0, 0, 0, 0x24, 'a',  'l', 'a',  'c',  0,    0,    0,
                                     0, 0, 0, 0x01, 0x60, 0,   0x10, 0x28, 0x0A, 0x0E, 0x02};
    expected.resize(36, 0);
    // The rate 44100 too: FFmpeg's decoder and readers of a saved file take it from here.
    expected[34] = 0xAC;
    expected[35] = 0x44;
    EXPECT_EQ(Extradata(audio), expected);
    // The extradata carries FFmpeg's zeroed input padding.
    const AVCodecContext* c = ZDStreamAudioTestAccess::CodecContext(audio);
    for (int i = 0; i < AV_INPUT_BUFFER_PADDING_SIZE; i++)
        ASSERT_EQ(c->extradata[c->extradata_size + i], 0) << i;
}

TEST(ZDStreamAudio, SdpValuesChooseTheDecoder) {
    struct Case {
        const char* rtpmap;
        const char* fmtp;
        int result;
        uint32_t format;
        int channels, rate;
        const char* codec;
        std::vector<uint8_t> config;
    } cases[] = {
        {"96 L16/44100/2", "", 0, AUDIO_FORMAT_LPCM, 2, 44100, "pcm_s16le", {}},
        {"96 L16/48000/1", "", 0, AUDIO_FORMAT_LPCM, 1, 48000, "pcm_s16le", {}},
        // Without rate and channels the constructor's 44100 Hz stereo stay.
        {"96 L16", "", 0, AUDIO_FORMAT_LPCM, 2, 44100, "pcm_s16le", {}},
        {"96 mpeg4-generic/44100/2", "96 mode=AAC-hbr", 0, AUDIO_FORMAT_AAC, 2, 44100, "aac", {0x12, 0x10}},
        {"96 mpeg4-generic/48000/1", "", 0, AUDIO_FORMAT_AAC, 1, 48000, "aac", {0x11, 0x88}},
        {"96 mpeg4-generic/44100/2",
         "96 mode=AAC-eld; constantDuration=480",
         0,
         AUDIO_FORMAT_AAC_ELD,
         2,
         44100,
         "aac",
         {0xF8, 0xE8, 0x50, 0x00}},
        {"96 opus/48000/2", "", -1, 0, 0, 0, "", {}},
        // Numbers that do not fit their field of the Apple Lossless cookie
        // are refused, not cut to another depth, channel count or rate: 260
        // channels at 264305680 bits would open as 4 channels at 16 bits,
        // -44100 Hz as 4294923196 Hz.
        {"96 AppleLossless", "96 8186 0 264305680 40 10 14 260 255 0 0 44100", -1, AUDIO_FORMAT_ALAC, 0, 0, "", {}},
        {"96 AppleLossless", "96 352 0 16 40 10 14 2 255 0 0 -44100", -1, AUDIO_FORMAT_ALAC, 0, 0, "", {}},
    };
    for (const Case& c : cases) {
        ZDStreamAudio audio;
        EXPECT_EQ(audio.Open("s", c.fmtp, c.rtpmap, nullptr), c.result) << c.rtpmap;
        EXPECT_EQ(audio.GetFormat(), c.format) << c.rtpmap;
        EXPECT_EQ(CodecName(audio), c.codec) << c.rtpmap;
        if (c.result == 0) {
            EXPECT_EQ(audio.GetChannels(), c.channels) << c.rtpmap;
            EXPECT_EQ(audio.GetSampleRate(), c.rate) << c.rtpmap;
            EXPECT_EQ(Extradata(audio), c.config) << c.rtpmap;
        }
    }
}

// The samples a packet of the stream holds, which the recording clock
// re-bases by: AAC from its config, Apple Lossless and PCM from the fmtp's
// frames per packet.
TEST(ZDStreamAudio, PacketLengthsComeFromTheStreamsFormat) {
    struct Case {
        const char* rtpmap;
        const char* fmtp;
        int frames;
    } cases[] = {
        {"96 AppleLossless", "96 352 0 16 40 10 14 2 255 0 0 44100", 352},
        {"96 AppleLossless", "96 4096 0 16 40 10 14 2 255 0 0 48000", 4096},
        {"96 L16/44100/2", "", 0},
        {"96 L16/44100/2", "96 352 0 16 40 10 14 2 255 0 0 44100", 352},
        // Frames per packet beyond what one packet holds as whole samples
        // (65495 bytes: 16373 stereo 16-bit frames, 10915 stereo 24-bit
        // ones), or below 1, are none.
        {"96 AppleLossless", "96 16373 0 16 40 10 14 2 255 0 0 44100", 16373},
        {"96 AppleLossless", "96 16374 0 16 40 10 14 2 255 0 0 44100", 0},
        {"96 AppleLossless", "96 10915 0 24 40 10 14 2 255 0 0 44100", 10915},
        {"96 AppleLossless", "96 10916 0 24 40 10 14 2 255 0 0 44100", 0},
        {"96 AppleLossless", "96 1000000 0 16 40 10 14 2 255 0 0 44100", 0},
        {"96 L16/44100/2", "96 -352 0 16 40 10 14 2 255 0 0 44100", 0},
        {"96 L16/44100/2", "96 16373 0 16 40 10 14 2 255 0 0 44100", 16373},
        {"96 L16/44100/2", "96 2147483647 0 16 40 10 14 2 255 0 0 44100", 0},
        {"96 L16/44100/1", "96 32747 0 16 40 10 14 2 255 0 0 44100", 32747},
        {"96 L16/44100/1", "96 32748 0 16 40 10 14 2 255 0 0 44100", 0},
        {"96 mpeg4-generic/44100/2", "96 mode=AAC-hbr", 1024},
        {"96 mpeg4-generic/44100/2", "96 mode=AAC-eld; constantDuration=480", 480},
    };
    for (const Case& c : cases) {
        ZDStreamAudio audio;
        ASSERT_EQ(audio.Open("s", c.fmtp, c.rtpmap, nullptr), 0) << c.rtpmap << " " << c.fmtp;
        EXPECT_EQ(audio.GetPacketFrames(), c.frames) << c.rtpmap << " " << c.fmtp;
        audio.Close();
        EXPECT_EQ(audio.GetPacketFrames(), 0) << c.rtpmap << " " << c.fmtp;
    }
    struct Config {
        std::vector<uint8_t> bytes;
        int frames;
    } configs[] = {
        {{0x12, 0x10}, 1024},             // AAC-LC
        {{0x12, 0x14}, 960},              // AAC-LC, short frames
        {{0xF8, 0xE8, 0x50, 0x00}, 480},  // AAC-ELD
        {{0xF8, 0xE8, 0x40, 0x00}, 512},  // AAC-ELD, long frames
        {{0xBA, 0x10}, 512},              // AAC-LD
        {{0x2A, 0x10, 0x88}, 0},          // HE-AAC: not read
        {{0x12}, 0},                      // cut short
        {{}, 0},
    };
    for (const Config& c : configs)
        EXPECT_EQ(AacConfigFrameLength(c.bytes.data(), c.bytes.size()), c.frames) << c.bytes.size();
    // The bound holds for every depth and channel count a sender can write:
    // 260 channels of 264305680 bits are no 8-byte frame, 8388608 channels
    // of 4096 bits no frame of 0 bytes, and the largest numbers no negative
    // frame.
    struct Frame {
        uint32_t format;
        const char* fmtp;
        int channels;
        int frames;
    } frames[] = {
        {AUDIO_FORMAT_ALAC, "96 8186 0 264305680 40 10 14 260 255 0 0 44100", 260, 0},
        {AUDIO_FORMAT_ALAC, "96 1 0 4096 40 10 14 0 255 0 0 44100", 8388608, 0},
        {AUDIO_FORMAT_ALAC, "96 1 0 2147483647 40 10 14 2 255 0 0 44100", 2, 0},
        {AUDIO_FORMAT_ALAC, "96 1 0 32 40 10 14 2147483647 255 0 0 44100", 2147483647, 0},
        {AUDIO_FORMAT_LPCM, "96 1 0 16 40 10 14 2 255 0 0 44100", 2147483647, 0},
        {AUDIO_FORMAT_ALAC, "96 2046 0 32 40 10 14 8 255 0 0 44100", 8, 2046},
        {AUDIO_FORMAT_ALAC, "96 2047 0 32 40 10 14 8 255 0 0 44100", 8, 0},
    };
    for (const Frame& f : frames)
        EXPECT_EQ(StreamPacketFrames(f.format, f.fmtp, f.channels, nullptr, 0), f.frames)
            << f.fmtp << ", " << f.channels;
}

TEST(ZDStreamAudio, AnOpenThatMatchesNothingForgetsTheEarlierFormat) {
    ZDStreamAudio audio;
    ASSERT_EQ(audio.Open("a", "", "96 L16/44100/2", nullptr), 0);
    EXPECT_EQ(audio.Open("b", "", "96 speex/16000", nullptr), -1);
    EXPECT_EQ(audio.GetFormat(), 0u);
    EXPECT_EQ(ZDStreamAudioTestAccess::CodecContext(audio), nullptr);
    const uint8_t bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(audio.Decode(bytes, 4), -2);
}

TEST(ZDStreamAudio, DecodeGuards) {
    ZDStreamAudio audio;
    const uint8_t bytes[10] = {};
    EXPECT_EQ(audio.Decode(bytes, 10), -2);  // not open
    ASSERT_EQ(audio.Open("a", "", "96 L16/44100/2", nullptr), 0);
    EXPECT_EQ(audio.Decode(nullptr, 10), -1);
    EXPECT_EQ(audio.Decode(bytes, 0), -1);
    EXPECT_EQ(audio.Decode(bytes, -5), -1);
    audio.Close();
    EXPECT_EQ(audio.Decode(bytes, 10), -2);
    EXPECT_EQ(audio.GetSampleRate(), 0);
    EXPECT_EQ(audio.GetChannels(), 0);
}

// Packets of our encoders come out as the tone they carry, as 16-bit stereo
// at 44100 Hz.
TEST(ZDStreamAudio, EncodedTonesDecodeToTheirTone) {
    testfiles::ScratchFolder scratch(L"lumo-media");
    struct Case {
        AudioCodec codec;
        const char* name;
        const char* decodedFormat;
    } cases[] = {
        {AudioCodec::PcmS16le, "pcm", "s16"},
        {AudioCodec::Alac, "alac", "s16p"},
        {AudioCodec::Aac, "aac", "fltp"},
    };
    for (const Case& c : cases) {
        EncodedStream stream;
        ASSERT_TRUE(
            EncodeTone(scratch.Utf8(testfiles::Wide(std::string(c.name) + ".m4a")), c.codec, 1.0, 440.0, &stream))
            << c.name;
        Collector collector;
        ZDStreamAudio audio;
        ASSERT_EQ(audio.Open("tone", FmtpFor(c.codec, stream).c_str(), RtpmapFor(c.codec).c_str(), &collector), 0)
            << c.name;
        for (const auto& p : stream.packets)
            ASSERT_EQ(audio.Decode(p.data(), (int)p.size()), 0) << c.name;
        EXPECT_EQ(collector.formats, 1) << c.name;
        EXPECT_EQ(collector.sampleFormat, c.decodedFormat) << c.name;
        EXPECT_EQ(collector.channels, 2) << c.name;
        EXPECT_EQ(collector.sampleRate, 44100) << c.name;
        // About a second of stereo samples (AAC adds its priming).
        EXPECT_NEAR((double)collector.samples.size() / 2, 44100, 3000) << c.name;
        std::vector<float> left = ChannelOfS16(collector.samples, 2, 0);
        ASSERT_GT(left.size(), 30000u) << c.name;
        std::vector<float> middle(left.begin() + 10000, left.begin() + 30000);
        EXPECT_NEAR(mediafixtures::ToneLevel(middle, 44100, 440.0), 0.5, 0.05) << c.name;
        EXPECT_LT(mediafixtures::ToneLevel(middle, 44100, 1000.0), 0.02) << c.name;
    }
}

// A new output format mid-stream gets a resampler of its own: the samples
// after it come at the new rate and channel count.
TEST(ZDStreamAudio, OutputFormatChangesMidStream) {
    testfiles::ScratchFolder scratch(L"lumo-media");
    EncodedStream stream;
    ASSERT_TRUE(EncodeTone(scratch.Utf8(L"aac.m4a"), AudioCodec::Aac, 1.0, 440.0, &stream));
    Collector collector;
    ZDStreamAudio audio;
    ASSERT_EQ(
        audio.Open("tone", FmtpFor(AudioCodec::Aac, stream).c_str(), RtpmapFor(AudioCodec::Aac).c_str(), &collector),
        0);
    size_t half = stream.packets.size() / 2;
    for (size_t i = 0; i < half; i++)
        ASSERT_EQ(audio.Decode(stream.packets[i].data(), (int)stream.packets[i].size()), 0);
    size_t before = collector.samples.size();
    EXPECT_EQ(audio.SetOutputFormat(AV_SAMPLE_FMT_S16, 1, 22050), 2);
    EXPECT_EQ(audio.SetOutputFormat(AV_SAMPLE_FMT_NONE, 1, 22050), 0);  // refused, nothing changed
    for (size_t i = half; i < stream.packets.size(); i++)
        ASSERT_EQ(audio.Decode(stream.packets[i].data(), (int)stream.packets[i].size()), 0);
    std::vector<int16_t> mono(collector.samples.begin() + (ptrdiff_t)before, collector.samples.end());
    // Half a second of mono at 22050 Hz.
    EXPECT_NEAR((double)mono.size(), 22050 * 0.5, 1500);
    std::vector<float> tone = ChannelOfS16(mono, 1, 0);
    ASSERT_GT(tone.size(), 8000u);
    std::vector<float> middle(tone.begin() + 2000, tone.begin() + 8000);
    EXPECT_NEAR(mediafixtures::ToneLevel(middle, 22050, 440.0), 0.5, 0.05);
}

TEST(MediaLibraries, StartOnceUntilShutdown) {
    ShutdownMediaLibraries();  // nothing started: nothing to shut down
    EXPECT_FALSE(MediaLibrariesStarted());
    InitMediaLibraries();
    InitMediaLibraries();
    EXPECT_TRUE(MediaLibrariesStarted());
    ShutdownMediaLibraries();
    EXPECT_FALSE(MediaLibrariesStarted());
}

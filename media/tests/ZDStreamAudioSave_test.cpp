// The stream audio saver: packets copied unchanged into an m4a at their
// times, read back with libavformat and decoded.
#include "media/ZDStreamAudioSave.h"

#include <gtest/gtest.h>

#include "tests/support/StreamTestMedia.h"
#include "tests/mediafixtures/MediaReadback.h"
#include "tests/support/TestFiles.h"

using mediafixtures::AudioCodec;

// What the tests read of a saver beyond its public face: its output and the
// output's time zero.
struct StreamCopyOutputTestAccess {
    // Reads the private time zero that the output takes from its first written packet.
    static bool FirstTimestampSet(const StreamCopyOutput& output) { return output.firstTimestampSet; }
    static int64_t FirstTimestamp(const StreamCopyOutput& output) { return output.firstTimestamp; }
};
struct ZDStreamAudioSaveTestAccess {
    static const StreamCopyOutput& Output(const ZDStreamAudioSave& saver) { return saver.output; }
    static bool OutputOpen(const ZDStreamAudioSave& saver) { return saver.output.IsOpen(); }
};

namespace {

// Each test gets a scratch folder, and Path gives the UTF-8 path of a file inside it.
class StreamAudioSave : public ::testing::Test {
protected:
    StreamAudioSave() : scratch(L"lumo-media") {}
    std::string Path(const wchar_t* name) { return scratch.Utf8(name); }
    testfiles::ScratchFolder scratch;
};

}  // namespace

TEST_F(StreamAudioSave, OutputNeedsADecoderAndAPath) {
    ZDStreamAudioSave* saver = ZDStreamAudioSave::Create();
    ASSERT_NE(saver, nullptr);
    // Without Open there is no decoder configuration, so OpenOutput fails with -1 and creates no
    // file.
    EXPECT_EQ(saver->OpenOutput("mov", Path(L"a.m4a").c_str()), -1);  // before Open
    EXPECT_FALSE(ZDStreamAudioSaveTestAccess::OutputOpen(*saver));
    EXPECT_FALSE(testfiles::PathExists(Path(L"a.m4a")));
    ASSERT_EQ(saver->Open("", "96 L16/44100/2"), 0);
    EXPECT_EQ(saver->OpenOutput("mov", ""), -1);
    EXPECT_EQ(saver->OpenOutput("mov", nullptr), -1);
    // An empty or null path gives -1, an unknown muxer gives -2, and a failure to open the file
    // passes FFmpeg's negative code through.
    EXPECT_EQ(saver->OpenOutput("no-such-muxer", Path(L"a.m4a").c_str()), -2);
    // A folder that does not exist: FFmpeg's own code.
    EXPECT_LT(saver->OpenOutput("mov", Path(L"missing\\a.m4a").c_str()), 0);
    EXPECT_FALSE(ZDStreamAudioSaveTestAccess::OutputOpen(*saver));
    const uint8_t bytes[8] = {};
    // Writing needs an open output, then non-null data and a positive size, and after CloseOutput
    // writes fail again.
    EXPECT_EQ(saver->WritePacket(bytes, 8, 0), -1);  // no output
    EXPECT_EQ(saver->WriteUntimedPacket(nullptr, 8), -1);
    ASSERT_EQ(saver->OpenOutput("mov", Path(L"a.m4a").c_str()), 0);
    EXPECT_EQ(saver->WritePacket(nullptr, 8, 0), -1);
    EXPECT_EQ(saver->WritePacket(bytes, 0, 0), -1);
    EXPECT_EQ(saver->WritePacket(bytes, 8, 0), 0);
    EXPECT_EQ(saver->CloseOutput(), 0);
    EXPECT_EQ(saver->WritePacket(bytes, 8, 10), -1);  // after CloseOutput
    ZDStreamAudioSave::Release(saver);
    // Releasing a null saver is accepted.
    ZDStreamAudioSave::Release(nullptr);
}

// Times in microseconds from the first packet become pts in 1/44100.
TEST_F(StreamAudioSave, PacketTimesInTheSavedFile) {
    EncodedStream tone;
    ASSERT_TRUE(EncodeTone(Path(L"tone.m4a"), AudioCodec::Aac, 0.5, 440.0, &tone));
    ZDStreamAudioSave saver;
    ASSERT_EQ(saver.Open(FmtpFor(AudioCodec::Aac, tone).c_str(), RtpmapFor(AudioCodec::Aac).c_str()), 0);
    ASSERT_EQ(saver.OpenOutput("mov", Path(L"saved.m4a").c_str()), 0);
    const int64_t start = 123456789;  // the first packet is time zero, whatever its value
    // At 44100 Hz these times map to ticks rounded to the nearest one: 7981 us * 44100 / 1e6 =
    // 351.96 becomes 352, and 15962 us gives 703.92, which becomes 704.
    const int64_t times[] = {0, 7981, 15962};
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(saver.WritePacket(tone.packets[i].data(), (int)tone.packets[i].size(), start + times[i]), 0);
    EXPECT_TRUE(StreamCopyOutputTestAccess::FirstTimestampSet(ZDStreamAudioSaveTestAccess::Output(saver)));
    EXPECT_EQ(StreamCopyOutputTestAccess::FirstTimestamp(ZDStreamAudioSaveTestAccess::Output(saver)), start);
    // A packet before the newest one is refused by the muxer.
    EXPECT_EQ(saver.WritePacket(tone.packets[3].data(), (int)tone.packets[3].size(), start + 100), -2);
    saver.CloseOutput();
    // CloseOutput clears the time zero, so a new output starts from its own first packet.
    EXPECT_FALSE(StreamCopyOutputTestAccess::FirstTimestampSet(ZDStreamAudioSaveTestAccess::Output(saver)));

    EncodedStream saved;
    ASSERT_TRUE(ReadStreamPackets(Path(L"saved.m4a"), false, &saved));
    EXPECT_EQ(saved.codec, "aac");
    EXPECT_EQ(saved.timeBaseDen, 44100);
    EXPECT_EQ(saved.pts, (std::vector<int64_t>{0, 352, 704}));
    ASSERT_EQ(saved.packets.size(), 3u);
    EXPECT_EQ(saved.packets[1], tone.packets[1]);  // unchanged
    EXPECT_EQ(saved.key, (std::vector<bool>{true, true, true}));
    // The AudioSpecificConfig built from the rtpmap: AAC-LC, 44100 Hz, stereo.
    EXPECT_EQ(saved.extradata, (std::vector<uint8_t>{0x12, 0x10}));
}

// Each codec's packets, saved at their own times, play back as the tone.
TEST_F(StreamAudioSave, SavedStreamsPlayTheirTone) {
    struct Case {
        AudioCodec codec;
        const wchar_t* name;
        const char* codecName;
    } cases[] = {
        {AudioCodec::PcmS16le, L"pcm", "pcm_s16le"},
        {AudioCodec::Alac, L"alac", "alac"},
        {AudioCodec::Aac, L"aac", "aac"},
    };
    for (const Case& c : cases) {
        std::wstring source = std::wstring(c.name) + L"-source.m4a";
        std::wstring target = std::wstring(c.name) + L"-saved.m4a";
        EncodedStream tone;
        ASSERT_TRUE(EncodeTone(Path(source.c_str()), c.codec, 2.0, 440.0, &tone)) << c.codecName;
        ZDStreamAudioSave saver;
        ASSERT_EQ(saver.Open(FmtpFor(c.codec, tone).c_str(), RtpmapFor(c.codec).c_str()), 0) << c.codecName;
        ASSERT_EQ(saver.OpenOutput("mov", Path(target.c_str()).c_str()), 0) << c.codecName;
        for (size_t i = 0; i < tone.packets.size(); i++) {
            // Multiplying before dividing keeps precision. For example, pts 1024 in 1/44100 gives
            // 1024*1000000/44100 = 23219 us, with the fraction cut.
            int64_t us = tone.pts[i] * 1000000 * tone.timeBaseNum / tone.timeBaseDen;
            ASSERT_EQ(saver.WritePacket(tone.packets[i].data(), (int)tone.packets[i].size(), us), 0) << c.codecName;
        }
        saver.CloseOutput();
        // The output is closed before the decoder configuration, and the saver is then left to
        // destruct.
        saver.Close();

        mediafixtures::MediaInfo info = mediafixtures::ProbeMedia(Path(target.c_str()));
        ASSERT_TRUE(info.opened) << c.codecName;
        EXPECT_EQ(info.audio.codec, c.codecName);
        EXPECT_EQ(info.audio.channels, 2) << c.codecName;
        EXPECT_EQ(info.audio.sampleRate, 44100) << c.codecName;
        std::vector<std::vector<float>> channels;
        int rate = 0;
        // Reading one second from 0.5 s skips the start of the stream, and the 440 Hz level must
        // be within 0.05 of 0.5.
        ASSERT_TRUE(mediafixtures::AudioAt(Path(target.c_str()), 0.5, 1.0, &channels, &rate)) << c.codecName;
        ASSERT_FALSE(channels.empty());
        EXPECT_NEAR(mediafixtures::ToneLevel(channels[0], rate, 440.0), 0.5, 0.05) << c.codecName;
    }
}

// The fixture generator makes media our FFmpeg reads back as asked.
#include <gtest/gtest.h>

#include <algorithm>

#include "EncoderTestSupport.h"

using namespace mediafixtures;

namespace {

// Two one-second spans give 60 frames; the pictures at 0.5 and 1.5 seconds fall in the middle of
// the red and the green span, the lower-right box lies clear of the mark, and a distance of 12
// leaves room for what h264 loses.
TEST(MediaFixtures, VideoMovHasColourSpansAndMark) {
    enctest::ScratchDir dir;
    VideoFixture fx;
    fx.width = 320;
    fx.height = 240;
    fx.spans = {{1.0, kRed}, {1.0, kGreen}};
    fx.markTopLeft = true;
    fx.markColour = kBlue;
    std::string path = dir.File("v.mov");
    ASSERT_TRUE(MakeVideoMov(path, fx));
    MediaInfo info = ProbeMedia(path);
    ASSERT_TRUE(info.video.present);
    EXPECT_EQ("h264", info.video.codec);
    EXPECT_EQ(320, info.video.width);
    EXPECT_EQ(60, info.video.frames);
    EXPECT_FALSE(info.audio.present);
    std::vector<Picture> pics;
    ASSERT_TRUE(PicturesAt(path, {0.5, 1.5}, &pics));
    EXPECT_LE(ColourDistance(kRed, pics[0].Mean(200, 150, 300, 230)), 12);
    EXPECT_LE(ColourDistance(kBlue, pics[0].Mean(10, 10, 150, 110)), 12);
    EXPECT_LE(ColourDistance(kGreen, pics[1].Mean(200, 150, 300, 230)), 12);
}

// Each codec carries three one-second spans, a 440 tone, silence and an 880 tone, and must read
// back as two channels at 44100 lasting three seconds.
TEST(MediaFixtures, AudioM4aCarriesTonesInEveryCodec) {
    enctest::ScratchDir dir;
    const struct {
        AudioCodec codec;
        const char* name;
    } cases[] = {{AudioCodec::PcmS16le, "pcm_s16le"},
                 {AudioCodec::PcmS16be, "pcm_s16be"},
                 {AudioCodec::Alac, "alac"},
                 {AudioCodec::Aac, "aac"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AudioFixture fx;
        fx.codec = c.codec;
        fx.spans = {{1.0, 440}, {1.0, 0}, {1.0, 880}};
        std::string path = dir.File(std::string(c.name) + ".m4a");
        ASSERT_TRUE(MakeAudioM4a(path, fx));
        MediaInfo info = ProbeMedia(path);
        ASSERT_TRUE(info.audio.present);
        EXPECT_EQ(c.name, info.audio.codec);
        EXPECT_EQ(2, info.audio.channels);
        EXPECT_EQ(44100, info.audio.sampleRate);
        EXPECT_NEAR(3.0, info.audio.seconds, 0.05);
        EXPECT_FALSE(info.video.present);
        std::vector<std::vector<float>> ch;
        int rate = 0;
        // Half a second from 0.25 lies wholly inside the first span; the 880 check there shows
        // that the second tone does not reach into it.
        ASSERT_TRUE(AudioAt(path, 0.25, 0.5, &ch, &rate));
        EXPECT_GT(ToneLevel(ch[0], rate, 440), 0.4);
        EXPECT_LT(ToneLevel(ch[0], rate, 880), 0.02);
        ASSERT_TRUE(AudioAt(path, 1.25, 0.5, &ch, &rate));
        EXPECT_LT(RmsLevel(ch[1]), 0.01);
        ASSERT_TRUE(AudioAt(path, 2.25, 0.5, &ch, &rate));
        EXPECT_GT(ToneLevel(ch[1], rate, 880), 0.4);
    }
}

// Damaged copies: a cut one of half the size, and garbage that the same size and seed make byte
// for byte alike each time, in which no video is found.
TEST(MediaFixtures, DamagedFiles) {
    enctest::ScratchDir dir;
    std::string good = dir.File("good.mov");
    ASSERT_TRUE(MakeSolidVideoMov(good, 160, 120, 1.0, kWhite));
    size_t size = testfiles::ReadFileBytes(good).size();
    ASSERT_TRUE(MakeTruncatedCopy(good, dir.File("cut.mov"), int64_t(size / 2)));
    EXPECT_EQ(size / 2, testfiles::ReadFileBytes(dir.File("cut.mov")).size());
    ASSERT_TRUE(MakeGarbageFile(dir.File("junk.mov"), 5000, 7));
    EXPECT_EQ(testfiles::ReadFileBytes(dir.File("junk.mov")), [&] {
        MakeGarbageFile(dir.File("junk2.mov"), 5000, 7);
        return testfiles::ReadFileBytes(dir.File("junk2.mov"));
    }());
    EXPECT_FALSE(ProbeMedia(dir.File("junk.mov")).video.present);

    // A stretch zeroed as a bad disk leaves it: the bytes of the packets of
    // that time and nothing else, every packet still there.
    int64_t from = 0, to = 0;
    // The byte range holding the video packets from 0.5 to 0.75 seconds, which the copy then
    // zeroes.
    ASSERT_TRUE(MediaDataStretch(good, true, 0.5, 0.75, &from, &to));
    ASSERT_TRUE(MakeZeroedStretchCopy(good, dir.File("stretch.mov"), from, to));
    std::string before = testfiles::ReadFileBytes(good), after = testfiles::ReadFileBytes(dir.File("stretch.mov"));
    ASSERT_EQ(before.size(), after.size());
    // first starts at the size so that std::min finds the lowest differing byte; each byte that
    // differs must have been zeroed.
    size_t first = after.size(), last = 0;
    for (size_t i = 0; i < after.size(); i++) {
        if (before[i] != after[i]) {
            EXPECT_EQ(0, after[i]);
            first = std::min(first, i);
            last = i;
        }
    }
    // More than one byte changed, all of them within the stretch's length, and the probe still
    // counts all 30 frames of the one-second file.
    EXPECT_GT(last, first);
    EXPECT_LE(int64_t(last - first), to - from);
    EXPECT_EQ(30, ProbeMedia(dir.File("stretch.mov")).video.frames);
}

}  // namespace

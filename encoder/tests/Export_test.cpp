// Whole exports through the library's interface, read back with libavformat:
// the stream facts, and what is seen and heard at chosen seconds.
#include <gtest/gtest.h>

#include <algorithm>

#include "EncoderTestSupport.h"
#include "tests/support/HeapCheck.h"

using namespace mediafixtures;
using enctest::EventLog;
using enctest::MulsrcText;
using enctest::TrackLine;

namespace {

constexpr int64_t kSecond = 1000000;

// Colours come back through two lossy encodes and a scaler.
constexpr int kColourTolerance = 24;

::testing::AssertionResult ColourNear(Rgb want, Rgb got) {
    if (ColourDistance(want, got) <= kColourTolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "want (" << int(want.r) << "," << int(want.g) << "," << int(want.b)
                                         << ") got (" << int(got.r) << "," << int(got.g) << "," << int(got.b) << ")";
}

// A quarter second of one channel of the movie, from `at`.
struct Heard {
    std::vector<float> samples;
    int rate = 0;

    double Tone(double frequency) const { return ToneLevel(samples, rate, frequency); }
    double Rms() const { return samples.empty() ? 1.0 : RmsLevel(samples); }
};

Heard Listen(const std::string& movie, double at, int channel = 0) {
    Heard h;
    std::vector<std::vector<float>> ch;
    if (AudioAt(movie, at, 0.25, &ch, &h.rate) && int(ch.size()) > channel)
        h.samples = ch[size_t(channel)];
    return h;
}

class ExportTest : public ::testing::Test {
protected:
    std::string Describe(const std::string& name, const std::string& text) {
        std::string path = dir.File(name);
        EXPECT_TRUE(testfiles::WriteFileBytes(path, text));
        return path;
    }
    // A copy of the file cut after half its bytes, as a failed copy or a full
    // disk leaves it.
    std::string HalfCopy(const std::string& file, const std::string& name) {
        std::string path = dir.File(name);
        EXPECT_TRUE(MakeTruncatedCopy(file, path, int64_t(testfiles::ReadFileBytes(file).size() / 2)));
        return path;
    }

    enctest::ScratchDir dir;
};

// Two coloured sections with a black gap record between them, and beside
// them two tones with a silent gap record: the engine's usual project.
TEST_F(ExportTest, SectionsAndGapsAtTheirSeconds) {
    std::string red = dir.File("red.mov"), green = dir.File("green.mov");
    ASSERT_TRUE(MakeSolidVideoMov(red, 320, 240, 2.0, kRed));
    ASSERT_TRUE(MakeSolidVideoMov(green, 320, 240, 2.0, kGreen));
    std::string low = dir.File("low.m4a"), high = dir.File("high.m4a");
    ASSERT_TRUE(MakeToneM4a(low, AudioCodec::PcmS16le, 2.0, 440));
    ASSERT_TRUE(MakeToneM4a(high, AudioCodec::Alac, 2.0, 1320));

    std::string xml = Describe(
        "project.xml",
        MulsrcText(320, 240, {{red, 0, 2 * kSecond}, {enctest::BlackFillPath(), 0, 1500000}, {green, 0, 2 * kSecond}},
                   44100, 2, {{low, 0, 2 * kSecond}, {enctest::SilentFillPath(), 0, 1500000}, {high, 0, 2 * kSecond}}));
    std::string movie = dir.File("movie.mp4");
    EventLog log;
    ASSERT_EQ(0, enctest::RunEncoder(enctest::EngineOptions(xml, movie, 320, 240), &log));

    MediaInfo info = ProbeMedia(movie);
    ASSERT_TRUE(info.opened);
    EXPECT_EQ("isom", info.majorBrand);  // MP4, not QuickTime
    ASSERT_TRUE(info.video.present);
    EXPECT_EQ("h264", info.video.codec);
    EXPECT_EQ("Constrained Baseline", info.video.profile);
    EXPECT_EQ(30, info.video.level);
    EXPECT_EQ("yuv420p", info.video.pixelFormat);
    EXPECT_EQ(320, info.video.width);
    EXPECT_EQ(240, info.video.height);
    EXPECT_NEAR(30.0, info.video.frameRate, 0.01);
    EXPECT_NEAR(5.5, info.video.seconds, 0.1);
    ASSERT_TRUE(info.audio.present);
    EXPECT_EQ("aac", info.audio.codec);
    EXPECT_EQ("LC", info.audio.profile);
    EXPECT_EQ(2, info.audio.channels);
    EXPECT_EQ(44100, info.audio.sampleRate);
    EXPECT_NEAR(5.5, info.audio.seconds, 0.1);

    std::vector<Picture> pics;
    ASSERT_TRUE(PicturesAt(movie, {1.0, 2.75, 4.5, 5.4}, &pics));
    EXPECT_TRUE(ColourNear(kRed, pics[0].Centre()));
    EXPECT_TRUE(ColourNear(kBlack, pics[1].Centre()));
    EXPECT_TRUE(ColourNear(kGreen, pics[2].Centre()));
    EXPECT_TRUE(ColourNear(kGreen, pics[3].Centre()));

    Heard a = Listen(movie, 1.0);
    EXPECT_GT(a.Tone(440), 0.3);
    EXPECT_LT(a.Tone(1320), 0.03);
    EXPECT_LT(Listen(movie, 2.6).Rms(), 0.01);
    Heard c = Listen(movie, 4.5, 1);
    EXPECT_GT(c.Tone(1320), 0.3);
    EXPECT_LT(c.Tone(440), 0.03);

    // Events: INIT, OPEN, BEGIN in that order, END last, all on the caller's thread.
    ASSERT_GE(log.types.size(), 4u);
    EXPECT_EQ(ENC_EVENT_INIT, log.types[0]);
    EXPECT_EQ(ENC_EVENT_OPEN, log.types[1]);
    EXPECT_EQ(ENC_EVENT_BEGIN, log.types[2]);
    EXPECT_EQ(ENC_EVENT_END, log.types.back());
    for (DWORD t : log.threads)
        EXPECT_EQ(GetCurrentThreadId(), t);
    ASSERT_FALSE(log.progress.empty());
    EXPECT_EQ(100, log.progress.back().percent);
    EXPECT_EQ(165, log.progress.back().frames);
    EXPECT_GT(log.progress.back().bytesWritten, 0u);
    ASSERT_FALSE(log.pictures.empty());
    EXPECT_EQ(320, log.pictures[0].width);
    EXPECT_EQ(240, log.pictures[0].height);
    EXPECT_EQ(320u * 240 * 4, log.pictures[0].length);
    EXPECT_TRUE(ColourNear(kRed, log.pictures[0].centre));
}

// "start" is an offset into the file, "end" a length: seek, trim and pad.
TEST_F(ExportTest, OffsetsLengthsAndPadding) {
    VideoFixture vf;
    vf.spans = {{1.0, kRed}, {1.0, kGreen}, {1.0, kBlue}};
    std::string rgb = dir.File("rgb.mov");
    ASSERT_TRUE(MakeVideoMov(rgb, vf));
    AudioFixture af;
    af.codec = AudioCodec::Aac;
    af.spans = {{1.0, 440}, {1.0, 660}, {1.0, 990}};
    std::string tones = dir.File("tones.m4a");
    ASSERT_TRUE(MakeAudioM4a(tones, af));

    // Offsets fall between key frames (one a second in the fixture):
    // 0-1 s plays 1.5-2.5 s of the file (green, then blue); 1-2.5 s plays
    // from 2.5 s on, past the end of the file: its last picture held, silence.
    std::string xml = Describe("pad.xml", MulsrcText(320, 240, {{rgb, 1500000, kSecond}, {rgb, 2500000, 1500000}},
                                                     44100, 2, {{tones, 1500000, kSecond}, {tones, 2500000, 1500000}}));
    std::string movie = dir.File("pad.mp4");
    ASSERT_EQ(0, enctest::RunEncoder(enctest::EngineOptions(xml, movie, 320, 240)));
    MediaInfo info = ProbeMedia(movie);
    EXPECT_NEAR(2.5, info.video.seconds, 0.1);
    EXPECT_NEAR(2.5, info.audio.seconds, 0.1);

    std::vector<Picture> pics;
    ASSERT_TRUE(PicturesAt(movie, {0.05, 0.45, 0.55, 1.1, 2.4}, &pics));
    EXPECT_TRUE(ColourNear(kGreen, pics[0].Centre()));
    EXPECT_TRUE(ColourNear(kGreen, pics[1].Centre()));
    EXPECT_TRUE(ColourNear(kBlue, pics[2].Centre()));
    EXPECT_TRUE(ColourNear(kBlue, pics[3].Centre()));
    EXPECT_TRUE(ColourNear(kBlue, pics[4].Centre()));  // the last picture held

    Heard first = Listen(movie, 0.2);
    EXPECT_GT(first.Tone(660), 0.3);
    EXPECT_LT(first.Tone(440), 0.03);
    EXPECT_LT(first.Tone(990), 0.03);
    Heard second = Listen(movie, 0.6);
    EXPECT_GT(second.Tone(990), 0.3);
    EXPECT_LT(second.Tone(660), 0.03);
    EXPECT_GT(Listen(movie, 1.2).Tone(990), 0.3);
    EXPECT_LT(Listen(movie, 1.8).Rms(), 0.01);  // past the file: silence
}

// Many short pieces of odd lengths: the timeline is cumulative, so the
// streams end where the lengths add up and stay together, and a picture that
// follows them is shown within a frame of its place (pieces rounded to whole
// frames one by one would put it about a quarter second late).
TEST_F(ExportTest, ManyShortPiecesDoNotDrift) {
    std::string white = dir.File("white.mov"), red = dir.File("red.mov");
    ASSERT_TRUE(MakeSolidVideoMov(white, 160, 120, 0.5, kWhite));
    ASSERT_TRUE(MakeSolidVideoMov(red, 160, 120, 0.5, kRed));
    std::string tone = dir.File("tone.m4a");
    ASSERT_TRUE(MakeToneM4a(tone, AudioCodec::PcmS16be, 0.5, 500, 48000, 1));
    std::vector<TrackLine> video, audio;
    int64_t total = 0;
    for (int i = 0; i < 24; i++) {
        int64_t len = 123457 + i * 1013;  // not a whole number of frames or AAC blocks
        video.push_back({white, 0, len});
        audio.push_back({tone, 0, len});
        total += len / 1000 * 1000;  // the description gives whole milliseconds
    }
    video.push_back({red, 0, 400000});
    audio.push_back({tone, 0, 400000});
    total += 400000;
    std::string xml = Describe("many.xml", MulsrcText(160, 120, video, 48000, 1, audio));
    std::string movie = dir.File("many.mp4");
    ASSERT_EQ(0, enctest::RunEncoder(enctest::EngineOptions(xml, movie, 160, 120, 1)));
    MediaInfo info = ProbeMedia(movie);
    EXPECT_NEAR(total / 1e6, info.video.seconds, 0.05);
    EXPECT_NEAR(total / 1e6, info.audio.seconds, 0.05);
    EXPECT_EQ(48000, info.audio.sampleRate);
    EXPECT_EQ(1, info.audio.channels);
    const double redAt = (total - 400000) / 1e6;
    std::vector<Picture> pics;
    ASSERT_TRUE(PicturesAt(movie, {redAt - 1.0 / 30, redAt + 1.0 / 30}, &pics));
    EXPECT_TRUE(ColourNear(kWhite, pics[0].Centre()));
    EXPECT_TRUE(ColourNear(kRed, pics[1].Centre()));
}

// The level asked for ("30") is the least the movie declares: a larger
// picture declares the smallest level whose limits it fits.
TEST_F(ExportTest, TheLevelFitsThePicture) {
    struct Case {
        int width, height, level;
    };
    for (const Case& c : {Case{1280, 720, 31}, Case{1920, 1080, 40}, Case{1170, 2532, 50}}) {
        std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);
        std::string xml =
            Describe(name + ".xml", MulsrcText(c.width, c.height, {{enctest::BlackFillPath(), 0, 200000}}, 0, 0, {}));
        std::string movie = dir.File(name + ".mp4");
        ASSERT_EQ(0, enctest::RunEncoder(enctest::EngineOptions(xml, movie, c.width, c.height))) << name;
        MediaInfo info = ProbeMedia(movie);
        EXPECT_EQ(c.level, info.video.level) << name;
        EXPECT_EQ(c.width, info.video.width) << name;
        EXPECT_EQ("Constrained Baseline", info.video.profile) << name;
    }
}

// Every frame size a window, a setting or a project can ask for exports, the
// smallest ones too, whose preview pictures the scaler writes past a buffer
// of exactly width * height * 4 bytes; an odd size exports at the even size
// below it, and one that leaves nothing fails as a bad description. The
// heaps are checked after each export: a write past a block shows there even
// where the export ran on.
TEST_F(ExportTest, SmallAndOddFrameSizes) {
    std::string red = dir.File("red.mov");
    ASSERT_TRUE(MakeSolidVideoMov(red, 16, 16, 0.2, kRed));
    const struct {
        int width, height;  // asked, and described as the engine does
        int madeW, madeH;   // the movie's; 0: the export fails
    } cases[] = {{8, 8, 8, 8},       {12, 12, 12, 12}, {24, 24, 24, 24}, {40, 40, 40, 40}, {2, 720, 2, 720},
                 {2, 2, 2, 2},       {4, 4, 4, 4},     {6, 6, 6, 6},     {16, 16, 16, 16}, {48, 48, 48, 48},
                 {1280, 2, 1280, 2}, {7, 9, 6, 8},     {9, 7, 8, 6},     {3, 3, 2, 2},     {1, 1, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::string xml = Describe("small.xml", MulsrcText(c.width, c.height, {{red, 0, kSecond / 5}}, 44100, 2, {}));
        std::string movie = dir.File("small.mp4");
        EventLog log;
        int result = enctest::RunEncoder(enctest::EngineOptions(xml, movie, c.width, c.height), &log);
        EXPECT_TRUE(heapcheck::ProcessHeapsIntact());
        if (c.madeW == 0) {
            EXPECT_EQ(-2, result);
            EXPECT_EQ((std::vector<std::pair<std::string, int>>{{"description", -2}}), log.failures);
            continue;
        }
        ASSERT_EQ(0, result);
        MediaInfo info = ProbeMedia(movie);
        EXPECT_EQ(c.madeW, info.video.width);
        EXPECT_EQ(c.madeH, info.video.height);
        ASSERT_FALSE(log.pictures.empty());
        const EventLog::Picture& first = log.pictures[0];
        EXPECT_EQ(c.madeW, first.width);
        EXPECT_EQ(c.madeH, first.height);
        EXPECT_EQ(uint32_t(c.madeW * c.madeH * 4), first.length);
        // A square frame is the square piece all over.
        if (c.madeW == c.madeH) {
            EXPECT_TRUE(ColourNear(kRed, first.centre));
        }
    }
}

// vf="transpose=1" turns a piece a quarter clockwise, "transpose=2" a
// quarter counter-clockwise, before it is fitted into the frame.
TEST_F(ExportTest, TransposeTurnsThePictureTheRightWay) {
    VideoFixture vf;
    vf.width = 320;
    vf.height = 240;
    vf.spans = {{1.0, kBlue}};
    vf.markTopLeft = true;
    vf.markColour = kRed;
    std::string marked = dir.File("marked.mov");
    ASSERT_TRUE(MakeVideoMov(marked, vf));
    const struct {
        const char* vf;
        int corner;  // where the red top-left quarter lands: 0 TL, 1 TR, 2 BL, 3 BR
    } cases[] = {{"", 0}, {"transpose=1", 1}, {"transpose=2", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vf);
        bool turned = c.vf[0] != '\0';
        int w = turned ? 240 : 320, h = turned ? 320 : 240;
        std::string xml = Describe("turn.xml", MulsrcText(w, h, {{marked, 0, kSecond, c.vf}}, 44100, 2, {}));
        std::string movie = dir.File("turn.mp4");
        ASSERT_EQ(0, enctest::RunEncoder(enctest::EngineOptions(xml, movie, w, h)));
        std::vector<Picture> pics;
        ASSERT_TRUE(PicturesAt(movie, {0.5}, &pics));
        const Picture& p = pics[0];
        ASSERT_EQ(w, p.width);
        ASSERT_EQ(h, p.height);
        for (int corner = 0; corner < 4; corner++) {
            int x0 = corner % 2 ? w * 5 / 8 : w / 8, y0 = corner / 2 ? h * 5 / 8 : h / 8;
            Rgb got = p.Mean(x0, y0, x0 + w / 4, y0 + h / 4);
            EXPECT_TRUE(ColourNear(corner == c.corner ? kRed : kBlue, got)) << "corner " << corner;
        }
    }
}

// Pictures keep their shape: a portrait piece in a square frame stands
// centred between black bars, a landscape one between bars above and below.
TEST_F(ExportTest, FitsAndCentresEveryPiece) {
    std::string portrait = dir.File("portrait.mov"), landscape = dir.File("landscape.mov");
    ASSERT_TRUE(MakeSolidVideoMov(portrait, 240, 320, 1.0, kYellow));
    ASSERT_TRUE(MakeSolidVideoMov(landscape, 320, 160, 1.0, kCyan));
    // An odd asked size is rounded down to even.
    std::string xml =
        Describe("fit.xml", MulsrcText(320, 240, {{portrait, 0, kSecond}, {landscape, 0, kSecond}}, 44100, 2, {}));
    std::string movie = dir.File("fit.mp4");
    ASSERT_EQ(0, enctest::RunEncoder(enctest::EngineOptions(xml, movie, 321, 321)));
    MediaInfo info = ProbeMedia(movie);
    EXPECT_EQ(320, info.video.width);
    EXPECT_EQ(320, info.video.height);
    EXPECT_FALSE(info.audio.present);
    std::vector<Picture> pics;
    ASSERT_TRUE(PicturesAt(movie, {0.5, 1.5}, &pics));
    // 240x320 in 320x320: 240 wide, bars of 40 at the sides.
    EXPECT_TRUE(ColourNear(kYellow, pics[0].Mean(45, 5, 275, 315)));
    EXPECT_TRUE(ColourNear(kBlack, pics[0].Mean(0, 0, 36, 320)));
    EXPECT_TRUE(ColourNear(kBlack, pics[0].Mean(284, 0, 320, 320)));
    // 320x160 in 320x320: 160 high, bars of 80 above and below.
    EXPECT_TRUE(ColourNear(kCyan, pics[1].Mean(5, 85, 315, 235)));
    EXPECT_TRUE(ColourNear(kBlack, pics[1].Mean(0, 0, 320, 76)));
    EXPECT_TRUE(ColourNear(kBlack, pics[1].Mean(0, 244, 320, 320)));

    // Without "s" (and the video pairs that come with it) the frame is the
    // video group's size, made even.
    xml = Describe("group.xml", MulsrcText(161, 121, {{landscape, 0, kSecond}}, 44100, 2, {}));
    ASSERT_EQ(0, enctest::RunEncoder(enctest::EngineOptions(xml, movie, 0, 0)));
    info = ProbeMedia(movie);
    EXPECT_EQ(160, info.video.width);
    EXPECT_EQ(120, info.video.height);
    EXPECT_EQ("yuv420p", info.video.pixelFormat);
    EXPECT_NEAR(30.0, info.video.frameRate, 0.01);
}

// The microphone description is mixed into the main audio with "amerge";
// without main audio the microphone alone is the sound.
TEST_F(ExportTest, MicrophoneIsMergedIn) {
    std::string main = dir.File("main.m4a"), mic = dir.File("mic.m4a"), grey = dir.File("grey.mov");
    ASSERT_TRUE(MakeToneM4a(main, AudioCodec::Aac, 2.0, 440));
    ASSERT_TRUE(MakeMicrophoneM4a(mic, 3.0, 1000));
    ASSERT_TRUE(MakeSolidVideoMov(grey, 160, 120, 2.0, Rgb{128, 128, 128}));
    std::string micXml = Describe("mic.xml", MulsrcText(0, 0, {}, 44100, 1, {{mic, 0, 3 * kSecond}}));

    {
        SCOPED_TRACE("merged");
        std::string xml =
            Describe("main.xml", MulsrcText(160, 120, {{grey, 0, 2 * kSecond}}, 44100, 2, {{main, 0, 2 * kSecond}}));
        std::string movie = dir.File("merged.mp4");
        enctest::OptionList o = enctest::EngineOptions(xml, movie, 160, 120);
        o.insert(o.begin() + 2, {{"f", "qzmulsrc"}, {"i", micXml}, {"filter_complex", "amerge"}});
        ASSERT_EQ(0, enctest::RunEncoder(o));
        MediaInfo info = ProbeMedia(movie);
        EXPECT_EQ(2, info.audio.channels);
        EXPECT_NEAR(3.0, info.audio.seconds, 0.1);  // the longer of the two
        for (int ch = 0; ch < 2; ch++) {
            Heard s = Listen(movie, 1.0, ch);
            EXPECT_GT(s.Tone(440), 0.2) << "channel " << ch;
            EXPECT_GT(s.Tone(1000), 0.2) << "channel " << ch;
        }
        Heard tail = Listen(movie, 2.5);
        EXPECT_LT(tail.Tone(440), 0.03);
        EXPECT_GT(tail.Tone(1000), 0.2);
    }
    {
        SCOPED_TRACE("microphone only, mono");
        std::string xml = Describe("video.xml", MulsrcText(160, 120, {{grey, 0, 2 * kSecond}}, 44100, 2, {}));
        std::string movie = dir.File("miconly.mp4");
        enctest::OptionList o = enctest::EngineOptions(xml, movie, 160, 120, 1);
        o.insert(o.begin() + 2, {{"f", "qzmulsrc"}, {"i", micXml}});
        ASSERT_EQ(0, enctest::RunEncoder(o));
        MediaInfo info = ProbeMedia(movie);
        EXPECT_EQ(1, info.audio.channels);
        EXPECT_NEAR(3.0, info.audio.seconds, 0.1);
        EXPECT_GT(Listen(movie, 1.0).Tone(1000), 0.3);
    }
}

// Sources that cannot be read become black and silence for their length;
// the rest of the export is as asked.
TEST_F(ExportTest, UnreadableSourcesBecomeBlackAndSilence) {
    std::string good = dir.File("good.mov"), tone = dir.File("tone.m4a");
    ASSERT_TRUE(MakeSolidVideoMov(good, 320, 240, 1.0, kMagenta));
    ASSERT_TRUE(MakeToneM4a(tone, AudioCodec::Aac, 1.0, 440));
    std::string cut = HalfCopy(good, "cut.mov"), junk = dir.File("junk.mov"), cutAudio = HalfCopy(tone, "cut.m4a");
    ASSERT_TRUE(MakeGarbageFile(junk, 20000));
    std::string missing = dir.File("missing.mov");
    std::string xml = Describe(
        "broken.xml",
        MulsrcText(320, 240, {{missing, 0, kSecond}, {cut, 0, kSecond}, {junk, 0, kSecond}, {good, 0, kSecond}}, 44100,
                   2, {{missing, 0, kSecond}, {cutAudio, 0, kSecond}, {junk, 0, kSecond}, {tone, 0, kSecond}}));
    std::string movie = dir.File("broken.mp4");
    EventLog log;
    ASSERT_EQ(0, enctest::RunEncoder(enctest::EngineOptions(xml, movie, 320, 240), &log));
    EXPECT_TRUE(log.Has(ENC_EVENT_END));
    MediaInfo info = ProbeMedia(movie);
    EXPECT_NEAR(4.0, info.video.seconds, 0.1);
    EXPECT_NEAR(4.0, info.audio.seconds, 0.1);
    std::vector<Picture> pics;
    ASSERT_TRUE(PicturesAt(movie, {0.5, 1.5, 2.5, 3.5}, &pics));
    EXPECT_TRUE(ColourNear(kBlack, pics[0].Centre()));
    EXPECT_TRUE(ColourNear(kBlack, pics[1].Centre()));
    EXPECT_TRUE(ColourNear(kBlack, pics[2].Centre()));
    EXPECT_TRUE(ColourNear(kMagenta, pics[3].Centre()));
    EXPECT_LT(Listen(movie, 0.5).Rms(), 0.01);
    EXPECT_LT(Listen(movie, 2.5).Rms(), 0.01);
    EXPECT_GT(Listen(movie, 3.5).Tone(440), 0.3);
}

// A piece whose file is there but cannot be opened (cut short, as a failed
// copy or a full disk leaves it: no index) or whose packets decode to
// nothing is told once, with FFmpeg's text, and plays as a piece whose file
// is missing, which is not told: the movies of the two are the same, byte for
// byte, on one thread and on two.
TEST_F(ExportTest, DamagedPiecesAreToldAndPlayAsMissingOnes) {
    std::string red = dir.File("red.mov"), tone = dir.File("tone.m4a");
    ASSERT_TRUE(MakeSolidVideoMov(red, 160, 120, 0.5, kRed));
    ASSERT_TRUE(MakeToneM4a(tone, AudioCodec::Aac, 0.5, 440));
    std::string cut = HalfCopy(red, "cut.mov"), zeroed = dir.File("zeroed.mov"), cutAudio = HalfCopy(tone, "cut.m4a");
    ASSERT_TRUE(MakeZeroedSamplesCopy(red, zeroed));
    const int64_t half = kSecond / 2;
    auto describe = [&](const std::string& name, const std::string& v2, const std::string& v3, const std::string& a2) {
        return Describe(name, MulsrcText(160, 120, {{red, 0, half}, {v2, 0, half}, {v3, 0, half}, {red, 0, half}},
                                         44100, 2, {{tone, 0, half}, {a2, 0, half}, {tone, 0, half}}));
    };
    std::string damagedXml = describe("damaged.xml", cut, zeroed, cutAudio);
    std::string missingXml =
        describe("missing.xml", dir.File("gone1.mov"), dir.File("gone2.mov"), dir.File("gone.m4a"));
    for (const char* pipeline : {"0", "1"}) {
        SCOPED_TRACE(std::string("qzpipeline ") + pipeline);
        std::string damagedMovie = dir.File("damaged.mp4"), missingMovie = dir.File("missing.mp4");
        EventLog damagedLog, missingLog;
        auto options = [pipeline](const std::string& xml, const std::string& movie) {
            enctest::OptionList o = enctest::EngineOptions(xml, movie, 160, 120);
            o.insert(o.end() - 1, {"qzpipeline", pipeline});
            return o;
        };
        ASSERT_EQ(0, enctest::RunEncoder(options(damagedXml, damagedMovie), &damagedLog));
        ASSERT_EQ(0, enctest::RunEncoder(options(missingXml, missingMovie), &missingLog));
        EXPECT_TRUE(damagedLog.Has(ENC_EVENT_END));
        // The pictures' and the sound's pieces are told as each side finds them.
        std::vector<std::pair<std::string, std::string>> told = damagedLog.damaged;
        std::sort(told.begin(), told.end());
        const std::string invalid = "Invalid data found when processing input";
        EXPECT_EQ(
            (std::vector<std::pair<std::string, std::string>>{{cutAudio, invalid}, {cut, invalid}, {zeroed, invalid}}),
            told);
        EXPECT_TRUE(missingLog.damaged.empty());
        EXPECT_EQ(testfiles::ReadFileBytes(missingMovie), testfiles::ReadFileBytes(damagedMovie));
    }
}

// A stretch of a section's media data zeroed, as a bad disk leaves a
// recording (the sample table intact, so every packet keeps its time): AAC
// and ALAC sound and H.264 pictures, damaged at the start, in the middle, at
// the end, and in a section that ends before its file does. Checked where
// the damage is not: what comes after the stretch plays at its time (the
// fixtures change their tone or colour at known times), what cannot be
// decoded is silence or the newest good picture held, the section keeps its
// length so that the next one starts on time, and the section is told once,
// with the decoder's text.
TEST_F(ExportTest, ADamagedStretchKeepsItsSectionsClock) {
    // Ten seconds of a new tone every two seconds, and of red turning green
    // at 5 s with a key frame every second; around the damaged section a
    // second of 1320 Hz, or of blue.
    AudioFixture tones;
    tones.spans = {{2.0, 440}, {2.0, 550}, {2.0, 660}, {2.0, 770}, {2.0, 880}};
    const std::string aac = dir.File("aac.m4a"), alac = dir.File("alac.m4a"), around = dir.File("around.m4a");
    const std::string aac48 = dir.File("aac48.m4a");  // resampled to the group's 44.1 kHz
    ASSERT_TRUE(MakeAudioM4a(aac, tones));
    tones.sampleRate = 48000;
    ASSERT_TRUE(MakeAudioM4a(aac48, tones));
    tones.sampleRate = 44100;
    tones.codec = AudioCodec::Alac;
    ASSERT_TRUE(MakeAudioM4a(alac, tones));
    ASSERT_TRUE(MakeToneM4a(around, AudioCodec::Aac, 1.0, 1320));
    VideoFixture redGreen;
    redGreen.width = 160;
    redGreen.height = 120;
    redGreen.spans = {{5.0, kRed}, {5.0, kGreen}};
    const std::string h264 = dir.File("redgreen.mov"), blue = dir.File("blue.mov");
    ASSERT_TRUE(MakeVideoMov(h264, redGreen));
    ASSERT_TRUE(MakeSolidVideoMov(blue, 160, 120, 1.0, kBlue));
    const double tonesHeard[] = {440, 550, 660, 770, 880, 1320};

    const double kFirst = -1;  // from the file's first packet on (AAC's priming one too)
    const double kLast = 11;   // up to its last packet
    const double kNone = 0;    // silence
    // On the section's clock: the tone heard from `at` on (kNone: silence), or the colour seen at `at`.
    using Tones = std::vector<std::pair<double, double>>;
    using Colours = std::vector<std::pair<double, Rgb>>;
    const Tones middle = {{1.0, 440}, {2.7, 550}, {3.4, kNone}, {5.0, kNone}, {6.5, kNone},
                          {7.1, 770}, {7.7, 770}, {8.05, 880},  {9.7, 880}};
    const Tones start = {{0.2, kNone}, {1.5, kNone}, {2.1, 550}, {3.7, 550}, {4.05, 660}, {9.7, 880}};
    const Tones end = {{1.0, 440}, {7.7, 770}, {8.2, kNone}, {9.7, kNone}};
    const Tones cut = {{2.7, 550}, {3.4, kNone}, {4.7, 660}, {5.7, 660}};  // the section plays 6 s of it
    const Colours held = {{4.5, kRed}, {5.5, kRed}, {6.3, kRed}, {7.1, kGreen}, {9.5, kGreen}};
    const Colours noneYet = {{0.5, kBlack}, {2.1, kRed}, {4.5, kRed}, {5.5, kGreen}};
    const Colours heldToTheEnd = {{8.0, kGreen}, {9.0, kGreen}, {9.8, kGreen}};
    const Colours concealed = {{4.5, kRed}, {6.1, kGreen}, {9.5, kGreen}};
    // Longer than a decoder's errors once gave up a file after (200 packets).
    const Tones longMiddle = {{1.0, 440}, {2.5, kNone}, {5.0, kNone}, {7.7, kNone}, {8.05, 880}, {9.7, 880}};
    const Colours longHeld = {{1.5, kRed}, {4.5, kRed}, {8.5, kRed}, {9.5, kGreen}};
    const struct {
        const char* what;
        std::string file;
        double from, to;  // the times of the packets zeroed
        bool intoPacket;  // the stretch begins halfway into the first of them
        double length;    // of the section: it plays its file from the start for so long
        Tones heard;
        Colours seen;
    } cases[] = {
        {"AAC, in the middle", aac, 3.1, 6.9, false, 10, middle, {}},
        {"ALAC, in the middle", alac, 3.1, 6.9, false, 10, middle, {}},
        {"AAC at 48 kHz, in the middle", aac48, 3.1, 6.9, false, 10, middle, {}},
        {"AAC, at the start", aac, kFirst, 2.0, false, 10, start, {}},
        {"ALAC, at the start", alac, kFirst, 2.0, false, 10, start, {}},
        {"AAC, at the end", aac, 8.0, kLast, false, 10, end, {}},
        {"ALAC, at the end", alac, 8.0, kLast, false, 10, end, {}},
        {"AAC, the section ends before its file", aac, 3.1, 4.5, false, 6, cut, {}},
        {"H.264, in the middle", h264, 5.0, 6.5, false, 10, {}, held},
        {"H.264, at the start", h264, kFirst, 1.5, false, 10, {}, noneYet},
        {"H.264, at the end", h264, 8.5, kLast, false, 10, {}, heldToTheEnd},
        {"H.264, into a key frame", h264, 5.0, 5.01, true, 10, {}, concealed},
        {"AAC, a long stretch", aac, 2.0, 8.0, false, 10, longMiddle, {}},
        {"H.264, a long stretch", h264, 2.0, 9.0, false, 10, {}, longHeld},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool video = !c.seen.empty();
        const std::string damaged = dir.File("damaged" + std::to_string(n++) + (video ? ".mov" : ".m4a"));
        int64_t from = 0, to = 0;
        ASSERT_TRUE(MediaDataStretch(c.file, video, c.from, c.to, &from, &to));
        if (c.intoPacket)
            from += (to - from) / 2;
        ASSERT_TRUE(MakeZeroedStretchCopy(c.file, damaged, from, to));

        const int64_t length = int64_t(c.length * kSecond);
        const std::vector<TrackLine> pieces = {
            {video ? blue : around, 0, kSecond}, {damaged, 0, length}, {video ? blue : around, 0, kSecond}};
        std::string xml = Describe(
            "stretch.xml", video ? MulsrcText(160, 120, pieces, 44100, 2, {}) : MulsrcText(0, 0, {}, 44100, 2, pieces));
        std::string movie = dir.File("stretch.mp4");
        EventLog log;
        ASSERT_EQ(0, enctest::RunEncoder(enctest::EngineOptions(xml, movie, video ? 160 : 0, video ? 120 : 0), &log));
        EXPECT_TRUE(log.Has(ENC_EVENT_END));
        EXPECT_EQ(
            (std::vector<std::pair<std::string, std::string>>{{damaged, "Invalid data found when processing input"}}),
            log.damaged);

        // The sections around it, the next one from the end of the damaged one's length on.
        const double next = 1 + c.length;
        MediaInfo info = ProbeMedia(movie);
        if (video) {
            EXPECT_NEAR(next + 1, info.video.seconds, 0.05);
            std::vector<double> at = {0.5, next + 0.05, next + 0.6};
            for (const auto& [t, colour] : c.seen)
                at.push_back(1 + t);
            std::vector<Picture> pics;
            ASSERT_TRUE(PicturesAt(movie, at, &pics));
            for (size_t i = 0; i < at.size(); i++)
                EXPECT_TRUE(ColourNear(i < 3 ? kBlue : c.seen[i - 3].second, pics[i].Centre())) << "at " << at[i];
            continue;
        }
        EXPECT_NEAR(next + 1, info.audio.seconds, 0.05);
        Tones heard = {{0.3, 1320}, {next + 0.05, 1320}, {next + 0.6, 1320}};
        for (const auto& [t, tone] : c.heard)
            heard.push_back({1 + t, tone});
        for (const auto& [t, tone] : heard) {
            Heard h = Listen(movie, t);
            if (tone == kNone) {
                EXPECT_LT(h.Rms(), 0.01) << "at " << t;
                continue;
            }
            for (double other : tonesHeard) {
                if (other == tone)
                    EXPECT_GT(h.Tone(other), 0.2) << "at " << t << ": " << other << " Hz";
                else
                    EXPECT_LT(h.Tone(other), 0.03) << "at " << t << ": " << other << " Hz";
            }
        }
    }
}

// Audio alone makes an audio-only MP4 at the group's rate; whatever the
// output's extension, the file is MP4.
TEST_F(ExportTest, AudioOnlyIsAnMp4Whatever) {
    std::string tone = dir.File("tone.m4a");
    ASSERT_TRUE(MakeToneM4a(tone, AudioCodec::PcmS16le, 1.0, 440, 48000, 2));
    std::string xml = Describe("audio.xml", MulsrcText(0, 0, {}, 48000, 2, {{tone, 0, kSecond}}));
    std::string movie = dir.File("sound.mov");
    EventLog log;
    ASSERT_EQ(0, enctest::RunEncoder(enctest::EngineOptions(xml, movie, 0, 0), &log));
    MediaInfo info = ProbeMedia(movie);
    EXPECT_EQ("isom", info.majorBrand);
    EXPECT_FALSE(info.video.present);
    EXPECT_EQ(48000, info.audio.sampleRate);
    EXPECT_NEAR(1.0, info.audio.seconds, 0.1);
    EXPECT_TRUE(log.pictures.empty());
}

// An hour of fill before a section: pictures and sound come from one
// cumulative timeline, so the section starts where its place says, in both.
TEST_F(ExportTest, AnHourOfFillDoesNotDrift) {
    std::string red = dir.File("red.mov"), tone = dir.File("tone.m4a");
    ASSERT_TRUE(MakeSolidVideoMov(red, 160, 120, 1.0, kRed));
    ASSERT_TRUE(MakeToneM4a(tone, AudioCodec::Aac, 1.0, 1000));
    const int64_t fill = 3599990000;  // not a whole number of frames or audio blocks
    std::string xml =
        Describe("hour.xml", MulsrcText(64, 48, {{enctest::BlackFillPath(), 0, fill}, {red, 0, kSecond}}, 8000, 1,
                                        {{enctest::SilentFillPath(), 0, fill}, {tone, 0, kSecond}}));
    std::string movie = dir.File("hour.mp4");
    EventLog log;
    ASSERT_EQ(0, enctest::RunEncoder(enctest::EngineOptions(xml, movie, 64, 48, 1), &log));
    MediaInfo info = ProbeMedia(movie);
    const double at = fill / 1e6, total = at + 1.0;

    // Progress along the way: percent of the whole, time, bytes and frames growing.
    ASSERT_GE(log.progress.size(), 2u);
    EncoderProgressInfo last = {};
    for (const EncoderProgressInfo& p : log.progress) {
        EXPECT_NEAR(double(p.timeUs) / 1e6 / total * 100, double(p.percent), 1.0);
        EXPECT_GE(p.timeUs, last.timeUs);
        EXPECT_GE(p.bytesWritten, last.bytesWritten);
        EXPECT_GE(p.frames, last.frames);
        last = p;
    }
    EXPECT_EQ(100, last.percent);
    EXPECT_EQ(108030, last.frames);
    EXPECT_NEAR(total, info.video.seconds, 0.04);
    EXPECT_NEAR(total, info.audio.seconds, 0.04);
    EXPECT_EQ(8000, info.audio.sampleRate);
    std::vector<Picture> pics;
    ASSERT_TRUE(PicturesAt(movie, {at - 0.04, at + 0.04, at + 0.9}, &pics));
    EXPECT_TRUE(ColourNear(kBlack, pics[0].Centre()));
    EXPECT_TRUE(ColourNear(kRed, pics[1].Centre()));
    EXPECT_TRUE(ColourNear(kRed, pics[2].Centre()));
    EXPECT_LT(Listen(movie, at - 0.27).Rms(), 0.01);
    EXPECT_GT(Listen(movie, at + 0.03).Tone(1000), 0.3);
}

// Made on one thread or overlapped (the pictures decoded and fitted, by a
// pool of threads, and the sound made, on threads of their own), the movie
// is the same to the byte, and the same events come around it: a project
// with every kind of piece (a picture passed on as it is, a turned one, a
// scaled one, black fill; sound from several formats with silent fill and a
// merged microphone), and one of big sources scaled down, as phones record
// them (a landscape one filling the frame, a portrait one between bars).
TEST_F(ExportTest, OneThreadAndTwoMakeTheSameMovie) {
    std::string red = dir.File("red.mov"), tall = dir.File("tall.mov"), small = dir.File("small.mov");
    ASSERT_TRUE(MakeMovingVideoMov(red, 320, 240, 1.5, kRed));
    ASSERT_TRUE(MakeSolidVideoMov(tall, 240, 320, 1.0, kYellow));
    ASSERT_TRUE(MakeSolidVideoMov(small, 160, 120, 1.0, kCyan));
    std::string low = dir.File("low.m4a"), high = dir.File("high.m4a"), mic = dir.File("mic.m4a");
    ASSERT_TRUE(MakeToneM4a(low, AudioCodec::PcmS16le, 1.5, 440));
    ASSERT_TRUE(MakeToneM4a(high, AudioCodec::Aac, 2.0, 1320, 48000, 1));
    ASSERT_TRUE(MakeMicrophoneM4a(mic, 4.0, 1000));
    std::string mixed = Describe(
        "same.xml",
        MulsrcText(320, 240,
                   {{red, 0, 1500000},
                    {tall, 0, kSecond, "transpose=1"},
                    {enctest::BlackFillPath(), 0, 1200000},
                    {small, 0, kSecond}},
                   44100, 2, {{low, 0, 1500000}, {enctest::SilentFillPath(), 0, 1200000}, {high, 0, 2 * kSecond}}));
    std::string micXml = Describe("mic.xml", MulsrcText(0, 0, {}, 44100, 1, {{mic, 0, 4 * kSecond}}));

    std::string wide = dir.File("wide.mov"), portrait = dir.File("portrait.mov"), tone = dir.File("tone.m4a");
    ASSERT_TRUE(MakeMovingVideoMov(wide, 1280, 720, 1.5, kBlue));
    ASSERT_TRUE(MakeMovingVideoMov(portrait, 432, 960, 1.0, kGreen));
    ASSERT_TRUE(MakeToneM4a(tone, AudioCodec::Aac, 2.5, 660));
    std::string scaled = Describe("scaled.xml", MulsrcText(1280, 720, {{wide, 0, 1500000}, {portrait, 0, kSecond}},
                                                           44100, 2, {{tone, 0, 2500000}}));

    const struct {
        const char* what;
        std::string xml;
        int width, height;
        bool microphone;
        double seconds;
        Rgb first;  // the first picture's colour
    } cases[] = {
        {"every kind of piece", mixed, 320, 240, true, 4.7, kRed},
        {"big sources scaled down", scaled, 640, 360, false, 2.5, kBlue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string movies[2];
        EventLog logs[2];
        for (int overlapped = 0; overlapped < 2; overlapped++) {
            movies[overlapped] = dir.File(overlapped ? "two.mp4" : "one.mp4");
            enctest::OptionList o = enctest::EngineOptions(c.xml, movies[overlapped], c.width, c.height);
            if (c.microphone)
                o.insert(o.begin() + 2, {{"f", "qzmulsrc"}, {"i", micXml}, {"filter_complex", "amerge"}});
            o.insert(o.begin(), {"qzpipeline", overlapped ? "1" : "0"});
            ASSERT_EQ(0, enctest::RunEncoder(o, &logs[overlapped]));
        }
        std::string one = testfiles::ReadFileBytes(movies[0]), two = testfiles::ReadFileBytes(movies[1]);
        ASSERT_GT(one.size(), 10000u);
        EXPECT_EQ(one.size(), two.size());
        EXPECT_TRUE(one == two) << "the movies differ";
        MediaInfo info = ProbeMedia(movies[1]);
        EXPECT_EQ(c.width, info.video.width);
        EXPECT_EQ(c.height, info.video.height);
        EXPECT_NEAR(c.seconds, info.video.seconds, 0.1);
        EXPECT_NEAR(c.seconds, info.audio.seconds, 0.1);

        // The events that do not depend on timing, in the same order.
        for (EventLog& log : logs) {
            std::vector<int> fixed;
            for (int t : log.types)
                if (t != ENC_EVENT_PROGRESS && t != ENC_EVENT_VIDEO_PICTURE)
                    fixed.push_back(t);
            EXPECT_EQ((std::vector<int>{ENC_EVENT_INIT, ENC_EVENT_OPEN, ENC_EVENT_BEGIN, ENC_EVENT_END}), fixed);
            for (DWORD t : log.threads)
                EXPECT_EQ(GetCurrentThreadId(), t);
            ASSERT_FALSE(log.pictures.empty());
            EXPECT_TRUE(ColourNear(c.first, log.pictures[0].centre));
        }
        ASSERT_FALSE(logs[0].progress.empty());
        ASSERT_FALSE(logs[1].progress.empty());
        const EncoderProgressInfo &a = logs[0].progress.back(), &b = logs[1].progress.back();
        EXPECT_EQ(100, b.percent);
        EXPECT_EQ(a.timeUs, b.timeUs);
        EXPECT_EQ(a.bytesWritten, b.bytesWritten);
        EXPECT_EQ(a.frames, b.frames);
    }

    // The portrait piece, fitted overlapped: 162x360 in the middle of the
    // 640x360 frame, black at the sides.
    std::vector<Picture> pics;
    ASSERT_TRUE(PicturesAt(dir.File("two.mp4"), {2.0}, &pics));
    EXPECT_TRUE(ColourNear(kBlack, pics[0].Mean(0, 0, 230, 360)));
    EXPECT_TRUE(ColourNear(kBlack, pics[0].Mean(410, 0, 640, 360)));
    EXPECT_FALSE(ColourNear(kBlack, pics[0].Mean(250, 20, 390, 340)));
}

}  // namespace

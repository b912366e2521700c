// Recording sections: start, stop and end times, audio packets on the RTP
// clock, video from the first IDR after a codec packet, section files and the
// track descriptions they give.
#include "media/ZDAudioSection.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>

#include "core/CFRef.h"
#include "core/PathUtil.h"
#include "core/TextConvert.h"
#include "core/ZDBaseBuffer.h"
#include "core/ZDPlistHelp.h"
#include "core/TrackKeys.h"
#include "media/AirTunesPacket.h"
#include "media/MirrorHeader.h"
#include "media/ZDBlackSection.h"
#include "media/ZDVideoSection.h"
#include "media/tests/StreamTestMedia.h"
#include "tests/mediafixtures/MediaReadback.h"
#include "tests/support/TestFiles.h"

using namespace mediafixtures;

namespace {

const uint64_t T0 = 5000000000ull;  // the owner's clock at the first section

typedef std::unique_ptr<ZDBaseBuffer> Buffer;

// The description's values, read back by key.
struct Description {
    explicit Description(CFMutableDictionaryRef dictionary) : dict(dictionary) { help.Attach(dict.get(), 0); }
    std::string Text(const char* key) { return help.GetString(key); }
    unsigned long long U(const char* key) { return help.GetULongLong(key); }
    float F(const char* key) { return help.GetFloat(key); }
    CFRef<CFMutableDictionaryRef> dict;
    ZDPlistHelp help;
};

class Sections : public ::testing::Test {
protected:
    Sections() : scratch(L"lumo-sections"), folder(scratch.Ansi()) {}
    void Place(ZDBaseSection& section) {
        section.SetNewFileDirectory(folder);
        section.SetBaseFolder(folder);
    }
    std::string Utf8(const std::string& ansiPath) { return AnsiToUtf8(ansiPath.c_str()); }
    // Feeds the access units [from, to) of the stream as video packets at 30 per second.
    void FeedUnits(ZDVideoSection& section, const EncodedStream& stream, size_t from, size_t to, double offset = 0) {
        for (size_t i = from; i < to; i++) {
            double seconds = offset + (double)i / 30;
            Buffer unit(NewBuffer(stream.packets[i]));
            Buffer header(NewBuffer(MakeMirrorHeader(MIRROR_KIND_VIDEO, 0, seconds)));
            EXPECT_EQ(section.WriteFrame(unit.get(), header.get(), 1, 1, T0 + (uint64_t)(seconds * 1e6)), 1);
        }
    }
    void FeedCodec(ZDVideoSection& section, const EncodedStream& stream, uint8_t orientation, float width,
                   float height) {
        Buffer record(NewBuffer(stream.extradata));
        Buffer header(NewBuffer(MakeMirrorHeader(MIRROR_KIND_CODEC, orientation, 0, width, height)));
        section.WriteFrame(record.get(), header.get(), 1, 1, T0);
    }
    // An H.264 stream of two one-second colours, a key frame each second.
    void MakeVideo(const wchar_t* name, int width, int height, Rgb first, Rgb second, EncodedStream* out) {
        VideoFixture fx;
        fx.width = width;
        fx.height = height;
        fx.spans = {{1.0, first}, {1.0, second}};
        ASSERT_TRUE(MakeVideoMov(scratch.Utf8(name), fx));
        ASSERT_TRUE(ReadStreamPackets(scratch.Utf8(name), true, out));
        ASSERT_EQ(out->packets.size(), 60u);
    }

    testfiles::ScratchFolder scratch;
    std::string folder;
};

}  // namespace

TEST_F(Sections, StartStopAndDuration) {
    struct Case {
        uint64_t stopAt;
        uint64_t stop;
    } cases[] = {
        {1200000, 1200000},
        {900000, 1500000},  // not after the start: the provisional end
        {0, 1500000},
    };
    for (const Case& c : cases) {
        ZDAudioSection audio;
        ZDBlackSection black;
        Place(audio);
        for (ZDBaseSection* s : {(ZDBaseSection*)&audio, (ZDBaseSection*)&black}) {
            EXPECT_TRUE(s->Start(1000000));
            EXPECT_EQ(s->GetDuration(), 0u);
            EXPECT_EQ(s->GetEnd(), 1500000u);
            EXPECT_TRUE(s->Stop(c.stopAt));
            EXPECT_EQ(s->GetStop(), c.stop) << s->GetType();
            EXPECT_EQ(s->GetDuration(), c.stop - 1000000) << s->GetType();
        }
    }
    // A video section stopped before any codec packet keeps no stop.
    ZDVideoSection video;
    Place(video);
    video.Start(1000000);
    EXPECT_FALSE(video.Stop(1200000));
    EXPECT_EQ(video.GetStop(), 0u);
    EXPECT_EQ(video.GetDuration(), 0u);
}

TEST_F(Sections, SectionFileNames) {
    ZDAudioSection audio;
    Place(audio);
    std::string path = audio.MakeTempFileName("m4a");
    EXPECT_EQ(PathDeleteLastComponent(path), folder);
    EXPECT_TRUE(std::regex_match(PathLastComponent(path), std::regex(R"(Section\d{14}\.[A-Za-z0-9]{6}\.m4a)"))) << path;
    EXPECT_FALSE(testfiles::PathExists(path, CP_ACP));  // only the name is kept
    EXPECT_NE(audio.MakeTempFileName("m4a"), path);

    // The default folder lies under the temporary folder and exists.
    std::string folderName = WideToAnsi(DEFAULT_SECTION_DIRECTORY);
    std::string byDefault = DefaultSectionDirectory();
    EXPECT_EQ(PathLastComponent(byDefault), folderName);
    EXPECT_TRUE(testfiles::PathExists(byDefault, CP_ACP));
    ZDVideoSection video;
    std::string defaultPath = video.MakeTempFileName("mov");
    EXPECT_EQ(PathDeleteLastComponent(defaultPath), byDefault);
}

TEST_F(Sections, NoUniqueNameLeavesThePathEmpty) {
    ASSERT_TRUE(testfiles::WriteFileBytes(scratch.Wide(L"plain.txt"), "x"));
    ZDAudioSection audio;
    audio.SetNewFileDirectory(scratch.Ansi(L"plain.txt\\sub"));  // under a file: nothing can be made
    EXPECT_TRUE(audio.Start(T0));
    EXPECT_EQ(audio.GetPath(), "");
    EXPECT_FALSE(audio.Open("", "96 L16/44100/2"));
    EXPECT_FALSE(audio.HasWriter());
}

// Payloads lie at the total of their RTP steps converted at once; a late
// packet shifts nothing after it, a packet too short for its header is dropped.
TEST_F(Sections, AudioPacketsLieOnTheRtpClock) {
    EncodedStream tone;
    ASSERT_TRUE(EncodeTone(scratch.Utf8(L"tone.m4a"), AudioCodec::Aac, 0.5, 440.0, &tone));
    ZDAudioSection audio;
    Place(audio);
    audio.SetTrackId(7);
    ASSERT_TRUE(audio.Start(T0));
    EXPECT_EQ(audio.WritePacket(NULL, T0), 0);
    ASSERT_TRUE(audio.Open(FmtpFor(AudioCodec::Aac, tone).c_str(), RtpmapFor(AudioCodec::Aac).c_str()));
    EXPECT_EQ(audio.GetFormat(), (uint32_t)AUDIO_FORMAT_AAC);
    EXPECT_EQ(audio.GetChannels(), 2);
    EXPECT_EQ(audio.GetSampleRate(), 44100.0);

    const uint32_t stamps[] = {1000, 1352, 1704, 1100, 2056};  // the fourth is late
    for (int i = 0; i < 5; i++) {
        Buffer packet(NewBuffer(MakeRtpPacket(stamps[i], (uint16_t)i, tone.packets[(size_t)i])));
        EXPECT_EQ(audio.WritePacket(packet.get(), T0 + 10000 * (uint64_t)(i + 1)), 1) << i;
    }
    Buffer shortPacket(NewBuffer({0x80, 0x60, 0, 9, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(audio.WritePacket(shortPacket.get(), T0 + 60000), 0);
    Buffer after(NewBuffer(MakeRtpPacket(2408, 6, tone.packets[6])));
    EXPECT_EQ(audio.WritePacket(after.get(), T0 + 70000), 1);
    EXPECT_EQ(audio.GetEnd(), T0 + 70000);
    EXPECT_TRUE(audio.Stop(T0 + 80000));
    EXPECT_FALSE(audio.HasWriter());

    EncodedStream saved;
    ASSERT_TRUE(ReadStreamPackets(Utf8(audio.GetPath()), false, &saved));
    EXPECT_EQ(saved.pts, (std::vector<int64_t>{0, 352, 704, 1056, 1408}));
    EXPECT_EQ(saved.packets[3], tone.packets[4]);

    Description d(audio.CopyDescription());
    EXPECT_EQ(d.Text(TRACK_KEY_TYPE), "audio");
    EXPECT_EQ(d.Text(TRACK_KEY_CLASS), "Mirroring");
    EXPECT_EQ(d.help.GetLongLong(TRACK_KEY_TRACKID), 7);
    EXPECT_EQ(d.Text(TRACK_KEY_FILE), "\\" + PathLastComponent(audio.GetPath()));
    EXPECT_EQ(d.U(TRACK_KEY_CHANNELS), 2u);
    EXPECT_EQ(d.U(TRACK_KEY_SAMPLE_RATE), 44100u);
    EXPECT_EQ(d.U(TRACK_KEY_START), T0);
    EXPECT_EQ(d.U(TRACK_KEY_END), T0 + 70000);
    EXPECT_EQ(d.U(TRACK_KEY_FORMAT), (unsigned long long)AUDIO_FORMAT_AAC);
}

TEST_F(Sections, StartAgainKeepsTheRunningWritersFile) {
    ZDAudioSection audio;
    Place(audio);
    audio.Start(T0);
    std::string first = audio.GetPath();
    audio.Start(T0 + 1);  // no writer yet: a new name
    EXPECT_NE(audio.GetPath(), first);
    ASSERT_TRUE(audio.Open("", "96 L16/44100/2"));
    std::string running = audio.GetPath();
    EXPECT_TRUE(audio.Start(T0 + 2000000));
    EXPECT_EQ(audio.GetPath(), running);
    EXPECT_EQ(audio.GetStart(), T0 + 2000000);
    EXPECT_EQ(audio.GetEnd(), T0 + 2500000);
}

// The end follows only times after the start, and a description never ends
// before it starts.
TEST_F(Sections, EndsNeverBeforeTheStart) {
    ZDBlackSection black;
    black.SetTrackId(3);
    black.SetSize(320, 240);
    black.Start(1000000);
    black.WriteFrame(NULL, NULL, 0, 0, 0);
    black.WriteFrame(NULL, NULL, 0, 0, 500);
    EXPECT_EQ(black.GetEnd(), 1500000u);
    black.WriteFrame(NULL, NULL, 0, 0, 2000000);
    Description d(black.CopyDescription());
    EXPECT_EQ(d.Text(TRACK_KEY_TYPE), "video");
    EXPECT_EQ(d.Text(TRACK_KEY_FILE), "%@");
    EXPECT_EQ(d.help.GetLongLong(TRACK_KEY_TRACKID), 3);
    EXPECT_EQ(d.F(TRACK_KEY_WIDTH), 320.0f);
    EXPECT_EQ(d.F(TRACK_KEY_HEIGHT), 240.0f);
    EXPECT_EQ(d.U(TRACK_KEY_START), 1000000u);
    EXPECT_EQ(d.U(TRACK_KEY_END), 2000000u);
    EXPECT_EQ(d.U(TRACK_KEY_FPS), 30u);

    // A provisional end that wraps past the clock's end lies before the start.
    const uint64_t late = ~0ull - 100;
    ZDAudioSection audio;
    ZDVideoSection video;
    ZDBlackSection wrapped;
    Place(audio);
    Place(video);
    for (ZDBaseSection* s : {(ZDBaseSection*)&audio, (ZDBaseSection*)&video, (ZDBaseSection*)&wrapped})
        s->Start(late);
    for (CFMutableDictionaryRef dict : {audio.CopyDescription(), video.CopyDescription(), wrapped.CopyDescription()}) {
        Description w(dict);
        EXPECT_EQ(w.U(TRACK_KEY_END), late);
        EXPECT_EQ(w.U(TRACK_KEY_START), late);
    }
}

// Nothing is written before a codec packet the owner has asked for, nor
// before the first IDR access unit after it.
TEST_F(Sections, VideoWaitsForTheCodecPacketAndAnIdr) {
    EncodedStream stream;
    MakeVideo(L"redblue.mov", 320, 240, kRed, kBlue, &stream);
    VideoSectionOwnerLink link;
    ZDVideoSection video;
    Place(video);
    video.SetOwnerLink(&link);
    video.SetTrackId(2);
    ASSERT_TRUE(video.Start(T0));
    FeedCodec(video, stream, 0, 320, 240);
    EXPECT_FALSE(video.HasWriter());  // not asked for
    link.codecPending = 1;
    FeedCodec(video, stream, 0, 320, 240);
    EXPECT_TRUE(video.HasWriter());
    EXPECT_EQ(link.codecPending, 0);
    // A header too short for its kind is dropped; the end still follows.
    Buffer unit(NewBuffer(stream.packets[0]));
    Buffer shortHeader(NewBuffer(std::vector<uint8_t>(10, 0)));
    EXPECT_EQ(video.WriteFrame(unit.get(), shortHeader.get(), 1, 1, T0 + 5), 1);
    EXPECT_FALSE(video.SeenIdr());
    EXPECT_EQ(video.GetEnd(), T0 + 5);

    FeedUnits(video, stream, 1, 30);  // red, no key frame among them
    EXPECT_FALSE(video.SeenIdr());
    FeedUnits(video, stream, 30, 60);  // from the blue key frame on
    EXPECT_TRUE(video.SeenIdr());
    EXPECT_TRUE(video.Stop(T0 + 2000000));
    EXPECT_EQ(video.GetStop(), T0 + 2000000);

    EncodedStream saved;
    ASSERT_TRUE(ReadStreamPackets(Utf8(video.GetPath()), true, &saved));
    ASSERT_EQ(saved.packets.size(), 30u);
    EXPECT_TRUE(saved.key[0]);
    EXPECT_EQ(saved.pts[0], 0);
    std::vector<Picture> pictures;
    ASSERT_TRUE(PicturesAt(Utf8(video.GetPath()), {0.0, 0.9}, &pictures));
    EXPECT_LT(ColourDistance(pictures[0].Centre(), kBlue), 40);
    EXPECT_LT(ColourDistance(pictures[1].Centre(), kBlue), 40);

    Description d(video.CopyDescription());
    EXPECT_EQ(d.Text(TRACK_KEY_TYPE), "video");
    EXPECT_EQ(d.Text(TRACK_KEY_FILE), "\\" + PathLastComponent(video.GetPath()));
    EXPECT_EQ(d.U(TRACK_KEY_START), T0);
    EXPECT_EQ(d.U(TRACK_KEY_END), T0 + (uint64_t)(59.0 / 30 * 1e6));
    EXPECT_EQ(d.U(TRACK_KEY_FPS), 30u);
}

TEST_F(Sections, OrientationTurnsTheDescribedSize) {
    EncodedStream stream;
    MakeVideo(L"clip.mov", 320, 240, kRed, kBlue, &stream);
    struct Case {
        uint8_t orientation;
        float width, height;
        unsigned playpage;
    } cases[] = {{0, 1280, 720, 0}, {4, 720, 1280, 1}, {7, 720, 1280, 2}, {3, 1280, 720, 0}};
    for (const Case& c : cases) {
        ZDVideoSection video;
        Place(video);
        video.Start(T0);
        FeedCodec(video, stream, c.orientation, 1280.7f, 720.0f);  // no owner link: taken
        EXPECT_EQ(video.GetOrientation(), c.orientation);
        Description d(video.CopyDescription());
        EXPECT_EQ(d.F(TRACK_KEY_WIDTH), c.width) << (int)c.orientation;
        EXPECT_EQ(d.F(TRACK_KEY_HEIGHT), c.height) << (int)c.orientation;
        EXPECT_EQ(d.help.GetUInt(TRACK_KEY_PLAYPAGE), c.playpage) << (int)c.orientation;
    }
}

// The same codec packet again goes on in the open file; another one gets a
// file of its own and waits for an IDR: nothing recorded is cut off.
TEST_F(Sections, ASecondCodecPacketNeverTruncatesTheRecording) {
    EncodedStream first, second;
    MakeVideo(L"first.mov", 320, 240, kRed, kGreen, &first);
    MakeVideo(L"second.mov", 160, 120, kBlue, kYellow, &second);
    ZDVideoSection video;
    Place(video);
    video.Start(T0);
    FeedCodec(video, first, 0, 320, 240);
    FeedUnits(video, first, 0, 30);
    std::string firstPath = video.GetPath();
    FeedCodec(video, first, 0, 320, 240);  // the same stream again
    EXPECT_EQ(video.GetPath(), firstPath);
    FeedUnits(video, first, 30, 60);
    FeedCodec(video, second, 0, 160, 120);
    std::string secondPath = video.GetPath();
    EXPECT_NE(secondPath, firstPath);
    EXPECT_FALSE(video.SeenIdr());
    FeedUnits(video, second, 1, 30, 2.0);  // no key frame: nothing written
    FeedUnits(video, second, 30, 60, 2.0);
    video.Stop(T0 + 4000000);

    EncodedStream savedFirst, savedSecond;
    ASSERT_TRUE(ReadStreamPackets(Utf8(firstPath), true, &savedFirst));
    ASSERT_TRUE(ReadStreamPackets(Utf8(secondPath), true, &savedSecond));
    EXPECT_EQ(savedFirst.packets.size(), 60u);
    EXPECT_EQ(savedFirst.width, 320);
    EXPECT_EQ(savedSecond.packets.size(), 30u);
    EXPECT_EQ(savedSecond.width, 160);
    EXPECT_TRUE(savedSecond.key[0]);
    Description d(video.CopyDescription());
    EXPECT_EQ(d.Text(TRACK_KEY_FILE), "\\" + PathLastComponent(secondPath));
    EXPECT_EQ(d.F(TRACK_KEY_WIDTH), 160.0f);
}

// Hostile packets and headers of every length: sections drop what they
// cannot use and never read past what they are given.
TEST_F(Sections, SeededFuzzOfPacketsAndHeaders) {
    EncodedStream stream;
    MakeVideo(L"fuzz.mov", 320, 240, kRed, kBlue, &stream);
    uint32_t seed = 12345;
    auto next = [&]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    auto bytes = [&](size_t n) {
        std::vector<uint8_t> v(n);
        for (auto& b : v)
            b = (uint8_t)next();
        return v;
    };
    ZDVideoSection video;
    ZDAudioSection audio;
    Place(video);
    Place(audio);
    video.Start(T0);
    audio.Start(T0);
    ASSERT_TRUE(audio.Open("", "96 L16/44100/2"));
    for (int i = 0; i < 400; i++) {
        std::vector<uint8_t> header = bytes(next() % 80);
        if (header.size() > 4)
            header[4] = (uint8_t)(next() % 10 == 0 ? 1 : next() % 3 == 0 ? 2 : 0);
        // Real access units now and then, so the writer gets work after an IDR.
        std::vector<uint8_t> data = next() % 4 == 0 ? stream.packets[next() % 60] : bytes(next() % 200);
        Buffer h(NewBuffer(header)), d(NewBuffer(data));
        EXPECT_EQ(video.WriteFrame(d.get(), h.get(), next() % 2000, next() % 2000, T0 + next()), 1);
        Buffer packet(NewBuffer(bytes(next() % 40)));
        int written = audio.WritePacket(packet.get(), T0 + next());
        EXPECT_EQ(written, packet->GetLength() >= 12 ? 1 : 0);
    }
    video.Stop(T0 + 10000000);
    audio.Stop(T0 + 10000000);
    Description v(video.CopyDescription());
    Description a(audio.CopyDescription());
    EXPECT_GE(v.U(TRACK_KEY_END), v.U(TRACK_KEY_START));
    EXPECT_GE(a.U(TRACK_KEY_END), a.U(TRACK_KEY_START));
}

TEST(AirTunesPacket, ViewAndBigEndianWords) {
    const uint8_t bytes[12] = {0x80, 0x60, 0, 1, 0x12, 0x34, 0x56, 0x78, 0xAA, 0xBB, 0xCC, 0xDD};
    AirTunesPacket packet(bytes, sizeof bytes);
    EXPECT_EQ(packet.GetRtpTimestamp(), 0x12345678u);
    EXPECT_EQ(packet.ReadUInt32BE(8), 0xAABBCCDDu);
    EXPECT_EQ(packet.ReadUInt32BE(9), 0u);  // would end past the packet
    EXPECT_EQ(packet.ReadUInt32BE(0xFFFFFFFFu), 0u);
    packet.SetData(NULL, 5);  // refused: the old view stays
    EXPECT_EQ(packet.GetLength(), 12u);
    AirTunesPacket shortPacket(bytes, 7);
    EXPECT_EQ(shortPacket.GetRtpTimestamp(), 0u);
    packet.Clear();
    EXPECT_EQ(packet.GetBytes(), nullptr);
    EXPECT_EQ(packet.GetRtpTimestamp(), 0u);
}

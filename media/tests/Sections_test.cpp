// Recording sections: start, stop and end times, audio packets on the RTP
// clock, video from the first IDR after a codec packet, section files and the
// track descriptions they give.
#include "media/ZDAudioSection.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <math.h>
#include <stdint.h>

#include <algorithm>
#include <memory>
#include <regex>

#include "core/CFRef.h"
#include "core/PathUtil.h"
#include "core/TextConvert.h"
#include "core/ZDBaseBuffer.h"
#include "core/ZDPlistHelp.h"
#include "core/TrackKeys.h"
#include "media/AirTunesPacket.h"
#include "media/FileClock.h"
#include "media/MirrorClock.h"
#include "media/MirrorHeader.h"
#include "media/ZDBlackSection.h"
#include "media/ZDVideoSection.h"
#include "tests/support/StreamTestMedia.h"
#include "tests/mediafixtures/MediaReadback.h"
#include "tests/support/TestFiles.h"

using namespace mediafixtures;

// What the tests read of the sections beyond their public faces, each field
// under the section's lock as the section itself reads it.
struct ZDBaseSectionTestAccess {
    static int Type(const ZDBaseSection& section) { return section.type; }
    static uint64_t Start(ZDBaseSection& section) { return section.ReadLocked(section.start); }
    static uint64_t End(ZDBaseSection& section) { return section.ReadLocked(section.end); }
    static uint64_t Stop(ZDBaseSection& section) { return section.ReadLocked(section.stop); }
    // The current file (system code page).
    static std::string Path(ZDBaseSection& section) { return section.ReadLocked(section.path); }
};
struct ZDAudioSectionTestAccess {
    static int Channels(ZDAudioSection& section) { return section.ReadLocked(section.channels); }
    static double SampleRate(ZDAudioSection& section) { return section.ReadLocked(section.sampleRate); }
    static uint32_t Format(ZDAudioSection& section) { return section.ReadLocked(section.format); }
    static bool HasWriter(ZDAudioSection& section) {
        ZDMyMutexLocker locker(section.lock);
        return section.writer != nullptr;
    }
};
struct ZDVideoSectionTestAccess {
    static bool HasWriter(ZDVideoSection& section) {
        ZDMyMutexLocker locker(section.lock);
        return section.writer != nullptr;
    }
    static bool SeenIdr(ZDVideoSection& section) {
        ZDMyMutexLocker locker(section.lock);
        return section.seenIdr != 0;
    }
    static uint8_t Orientation(ZDVideoSection& section) { return section.ReadLocked(section.orientation); }
};

namespace {

const uint64_t T0 = 5000000000ull;  // the owner's clock at the first section
const uint64_t kFrameUs = 33334;    // one frame at the described 30 fps, rounded up

typedef std::unique_ptr<ZDBaseBuffer> Buffer;

// The "file" that a description gives a section file when the base folder is
// the file's folder. Appended rather than "\\" + name: GCC 12 takes that
// insertion for an overlapping copy (a -Wrestrict false positive).
std::string FileInBaseFolder(const std::string& path) { return std::string("\\").append(PathLastComponent(path)); }

// Makes every later write to the open file at path (system code page) fail,
// as a full disk or a lost drive does: the descriptor that writes it is
// pointed at a read-only handle of the same file. false when no descriptor
// of the process has the file open.
bool FailWritesTo(const std::string& path) {
    const std::wstring wide = testfiles::Wide(path, CP_ACP);
    HANDLE probe = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION file;
    const bool known = GetFileInformationByHandle(probe, &file) != 0;
    CloseHandle(probe);
    for (int fd = 3; known && fd < 512; fd++) {
        const intptr_t handle = _get_osfhandle(fd);
        BY_HANDLE_FILE_INFORMATION open;
        if (handle == -1 || !GetFileInformationByHandle((HANDLE)handle, &open) ||
            open.dwVolumeSerialNumber != file.dwVolumeSerialNumber || open.nFileIndexHigh != file.nFileIndexHigh ||
            open.nFileIndexLow != file.nFileIndexLow)
            continue;
        const int readOnly = _wopen(wide.c_str(), _O_RDONLY | _O_BINARY);
        const bool swapped = readOnly >= 0 && _dup2(readOnly, fd) == 0;
        if (readOnly >= 0)
            _close(readOnly);
        return swapped;
    }
    return false;
}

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
    // Feeds the access units [from, to) of the stream as video packets at 30
    // per second; each gives `written` (0: it goes nowhere).
    void FeedUnits(ZDVideoSection& section, const EncodedStream& stream, size_t from, size_t to, double offset = 0,
                   int written = 1) {
        for (size_t i = from; i < to; i++) {
            double seconds = offset + (double)i / 30;
            Buffer unit(NewBuffer(stream.packets[i]));
            Buffer header(NewBuffer(MakeMirrorHeader(MIRROR_KIND_VIDEO, 0, seconds)));
            EXPECT_EQ(section.WriteFrame(unit.get(), header.get(), 1, 1, T0 + (uint64_t)(seconds * 1e6)), written) << i;
        }
    }
    // WriteFrame's result for the codec packet.
    int FeedCodec(ZDVideoSection& section, const EncodedStream& stream, uint8_t orientation, float width,
                  float height) {
        Buffer record(NewBuffer(stream.extradata));
        Buffer header(NewBuffer(MakeMirrorHeader(MIRROR_KIND_CODEC, orientation, 0, width, height)));
        return section.WriteFrame(record.get(), header.get(), 1, 1, T0);
    }
    // Half a second of AAC tone, and the section placed, started at T0 and opened for it.
    void StartTone(ZDAudioSection& audio, EncodedStream* tone) {
        ASSERT_TRUE(EncodeTone(scratch.Utf8(L"tone.m4a"), AudioCodec::Aac, 0.5, 440.0, tone));
        Place(audio);
        ASSERT_TRUE(audio.Start(T0));
        ASSERT_TRUE(audio.Open(FmtpFor(AudioCodec::Aac, *tone).c_str(), RtpmapFor(AudioCodec::Aac).c_str()));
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
            EXPECT_EQ(ZDBaseSectionTestAccess::End(*s), 1500000u);
            EXPECT_TRUE(s->Stop(c.stopAt));
            EXPECT_EQ(ZDBaseSectionTestAccess::Stop(*s), c.stop) << ZDBaseSectionTestAccess::Type(*s);
            EXPECT_EQ(s->GetDuration(), c.stop - 1000000) << ZDBaseSectionTestAccess::Type(*s);
        }
    }
    // A video section stopped before any codec packet keeps no stop.
    ZDVideoSection video;
    Place(video);
    video.Start(1000000);
    EXPECT_FALSE(video.Stop(1200000));
    EXPECT_EQ(ZDBaseSectionTestAccess::Stop(video), 0u);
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
    EXPECT_EQ(ZDBaseSectionTestAccess::Path(audio), "");
    EXPECT_FALSE(audio.Open("", "96 L16/44100/2"));
    EXPECT_FALSE(ZDAudioSectionTestAccess::HasWriter(audio));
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
    EXPECT_EQ(audio.WritePacket(nullptr, T0), 0);
    ASSERT_TRUE(audio.Open(FmtpFor(AudioCodec::Aac, tone).c_str(), RtpmapFor(AudioCodec::Aac).c_str()));
    EXPECT_EQ(ZDAudioSectionTestAccess::Format(audio), (uint32_t)AUDIO_FORMAT_AAC);
    EXPECT_EQ(ZDAudioSectionTestAccess::Channels(audio), 2);
    EXPECT_EQ(ZDAudioSectionTestAccess::SampleRate(audio), 44100.0);

    // The fourth is late: sent after the third with the second's sequence number.
    const uint32_t stamps[] = {1000, 1352, 1704, 1100, 2056};
    const uint16_t sequence[] = {0, 1, 2, 1, 3};
    for (int i = 0; i < 5; i++) {
        Buffer packet(NewBuffer(MakeRtpPacket(stamps[i], sequence[i], tone.packets[(size_t)i])));
        // The late packet lies before the newest one: refused and reported.
        EXPECT_EQ(audio.WritePacket(packet.get(), T0 + 10000 * (uint64_t)(i + 1)), i == 3 ? 0 : 1) << i;
    }
    Buffer shortPacket(NewBuffer({0x80, 0x60, 0, 9, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(audio.WritePacket(shortPacket.get(), T0 + 60000), 0);
    Buffer after(NewBuffer(MakeRtpPacket(2408, 6, tone.packets[6])));
    EXPECT_EQ(audio.WritePacket(after.get(), T0 + 70000), 1);
    EXPECT_EQ(ZDBaseSectionTestAccess::End(audio), T0 + 70000);
    EXPECT_TRUE(audio.Stop(T0 + 80000));
    EXPECT_FALSE(ZDAudioSectionTestAccess::HasWriter(audio));

    EncodedStream saved;
    ASSERT_TRUE(ReadStreamPackets(Utf8(ZDBaseSectionTestAccess::Path(audio)), false, &saved));
    EXPECT_EQ(saved.pts, (std::vector<int64_t>{0, 352, 704, 1056, 1408}));
    EXPECT_EQ(saved.packets[3], tone.packets[4]);

    Description d(audio.CopyDescription());
    EXPECT_EQ(d.Text(TRACK_KEY_TYPE), "audio");
    EXPECT_EQ(d.Text(TRACK_KEY_CLASS), "Mirroring");
    EXPECT_EQ(d.help.GetLongLong(TRACK_KEY_TRACKID), 7);
    EXPECT_EQ(d.Text(TRACK_KEY_FILE), FileInBaseFolder(ZDBaseSectionTestAccess::Path(audio)));
    EXPECT_EQ(d.U(TRACK_KEY_CHANNELS), 2u);
    EXPECT_EQ(d.U(TRACK_KEY_SAMPLE_RATE), 44100u);
    EXPECT_EQ(d.U(TRACK_KEY_START), T0);
    EXPECT_EQ(d.U(TRACK_KEY_END), T0 + 70000);
    EXPECT_EQ(d.U(TRACK_KEY_FORMAT), (unsigned long long)AUDIO_FORMAT_AAC);
}

// A sender whose clock steps while it records, as a phone's does when it
// corrects its time: a step of the mirroring header's clock ahead or back,
// landing on a key frame or on a plain picture, and a step of the RTP clock
// ahead or back. The unit at the step is written after the newest (never
// refused, so no key frame and no sound is lost), the file's times run on
// without a hole or an overlap, every unit lies inside the file's described
// span, which is as long as what the file holds, and the file decodes whole
// on both sides of the step. An audio packet sent again late (with an
// earlier sequence number) is still left out: it moves nothing.
TEST_F(Sections, ASteppedSenderClockKeepsEveryUnitInTheDescribedSpan) {
    EncodedStream stream, tone;
    MakeVideo(L"steps.mov", 320, 240, kRed, kBlue, &stream);
    ASSERT_TRUE(EncodeTone(scratch.Utf8(L"tone.m4a"), AudioCodec::Aac, 0.5, 440.0, &tone));
    ASSERT_GE(tone.packets.size(), 16u);
    const double kRtpRate = 44100;
    struct Case {
        const char* name;
        bool video;
        size_t at;    // the first unit after the step
        double step;  // seconds the sender's clock steps
        size_t late;  // a packet sent again after `resent` packets (the mirroring stream has none)
        size_t resent;
    } cases[] = {
        {"header clock ahead onto a key frame", true, 30, 10.0, SIZE_MAX, SIZE_MAX},
        {"header clock ahead onto a plain picture", true, 40, 10.0, SIZE_MAX, SIZE_MAX},
        {"header clock back onto a key frame", true, 30, -10.0, SIZE_MAX, SIZE_MAX},
        {"header clock back onto a plain picture", true, 40, -2.0, SIZE_MAX, SIZE_MAX},
        {"RTP clock ahead", false, 8, 10.0, 10, 12},
        {"RTP clock back 34 minutes", false, 8, -2040.0, 10, 12},
    };
    // One row; a failed assertion ends only its row.
    auto run = [&](const Case& c) {
        ZDVideoSection video;
        ZDAudioSection audio;
        ZDBaseSection& section = c.video ? (ZDBaseSection&)video : (ZDBaseSection&)audio;
        const size_t units = c.video ? 60 : 16;
        // Units on the receiver's clock, one picture or one packet apart.
        auto received = [&](size_t i) {
            return T0 + (uint64_t)(c.video ? (double)i * 1e6 / 30 : (double)i * 1024 * 1e6 / kRtpRate);
        };
        // Unit i sent on the sender's clock, given to the section at receivedUs.
        auto send = [&](size_t i, uint64_t receivedUs) {
            const double stepped = i >= c.at ? c.step : 0.0;
            if (c.video) {
                Buffer unit(NewBuffer(stream.packets[i]));
                Buffer header(NewBuffer(MakeMirrorHeader(MIRROR_KIND_VIDEO, 0, 100.0 + (double)i / 30 + stepped)));
                return video.WriteFrame(unit.get(), header.get(), 1, 1, receivedUs);
            }
            const uint32_t rtp = 90000000u + 1024 * (uint32_t)i + (uint32_t)(int64_t)(stepped * kRtpRate);
            Buffer packet(NewBuffer(MakeRtpPacket(rtp, (uint16_t)i, tone.packets[i])));
            return audio.WritePacket(packet.get(), receivedUs);
        };
        if (c.video) {
            Place(video);
            ASSERT_TRUE(video.Start(T0)) << c.name;
            ASSERT_EQ(FeedCodec(video, stream, 0, 320, 240), 1) << c.name;
        } else {
            Place(audio);
            ASSERT_TRUE(audio.Start(T0)) << c.name;
            ASSERT_TRUE(audio.Open(FmtpFor(AudioCodec::Aac, tone).c_str(), RtpmapFor(AudioCodec::Aac).c_str()));
        }
        for (size_t i = 0; i < units; i++) {
            EXPECT_EQ(send(i, received(i)), 1) << c.name << ": unit " << i;
            if (i == c.resent) {
                EXPECT_EQ(send(c.late, received(i)), 0) << c.name << ": late unit " << c.late;
            }
        }
        EXPECT_TRUE(section.Stop(received(units))) << c.name;

        // Every unit once, in order, one picture or packet after the other.
        const std::string path = Utf8(ZDBaseSectionTestAccess::Path(section));
        EncodedStream saved;
        ASSERT_TRUE(ReadStreamPackets(path, c.video, &saved)) << c.name;
        ASSERT_EQ(saved.packets.size(), units) << c.name;
        const double unitUs = c.video ? 1e6 / 30 : 1024 * 1e6 / kRtpRate;
        std::vector<double> placesUs;
        for (size_t i = 0; i < units; i++) {
            EXPECT_EQ(saved.packets[i], c.video ? stream.packets[i] : tone.packets[i]) << c.name << ": " << i;
            placesUs.push_back((double)saved.pts[i] * 1e6 * saved.timeBaseNum / saved.timeBaseDen);
            EXPECT_NEAR(placesUs[i], (double)i * unitUs, 1000.0) << c.name << ": " << i;
        }
        if (c.video) {
            EXPECT_TRUE(saved.key[30]) << c.name;
        }

        // Inside the described span, which is as long as the content.
        Description d(c.video ? video.CopyDescription() : audio.CopyDescription());
        const double start = (double)d.U(TRACK_KEY_START);
        const double end = (double)d.U(TRACK_KEY_END);
        EXPECT_EQ(d.U(TRACK_KEY_START), T0) << c.name;
        for (size_t i = 0; i < units; i++)
            EXPECT_LE(start + placesUs[i], end + 1) << c.name << ": " << i;
        EXPECT_NEAR(end - start, placesUs.back() + unitUs, (double)kFrameUs) << c.name;

        // The file decodes whole, with the right content on both sides.
        if (c.video) {
            std::vector<ShownPicture> pictures;
            ASSERT_TRUE(EveryPicture(path, &pictures)) << c.name;
            ASSERT_EQ(pictures.size(), units) << c.name;
            for (size_t i = 0; i < units; i++) {
                EXPECT_FALSE(pictures[i].damaged) << c.name << ": " << i;
                EXPECT_NEAR(pictures[i].seconds, (double)i / 30, 0.002) << c.name << ": " << i;
                EXPECT_LT(ColourDistance(pictures[i].centre, i < 30 ? kRed : kBlue), 40) << c.name << ": " << i;
            }
        } else {
            for (double from : {0.05, 0.2}) {
                std::vector<std::vector<float>> channels;
                int rate = 0;
                ASSERT_TRUE(AudioAt(path, from, 0.12, &channels, &rate)) << c.name << ": at " << from;
                EXPECT_GT(ToneLevel(channels[0], rate, 440.0), 0.2) << c.name << ": at " << from;
            }
        }
    };
    for (const Case& c : cases)
        run(c);
}

// The recording clock under a sender whose clock steps or pauses, fed by
// receivers that are not regular: the unit before the step received with it,
// a stall at the step and the burst that drains it at twice the stream's
// rate, jitter of +-100 ms (the first and last units, which make the
// described span, on time), and the unit at the step without a receiver
// time; a sound packet from before the step comes again late. On both sides
// every unit in sequence is written once, in order, never less than
// a unit after the one before it (a re-based unit lies one unit after the
// newest), inside the described span, and where the receiver's clock puts
// it: the file follows the sender's spacing and keeps a pause of both clocks.
// A step back hidden by a pause shows only once a window of units came late,
// or when the file ends first: the units are held until then, and every one
// of them lies on the receiver's clock within a unit and the tolerance.
// Pictures decode to their colours on both sides of every step. The rows
// that end inside the window include a recording of 60 pictures with the
// pause before picture 30 and one of 16 sound packets with it before packet
// 8.
TEST_F(Sections, StepsAndPausesOfTheSendersClockUnderIrregularReceivers) {
    EncodedStream stream, tone;
    const Rgb colours[] = {kRed, kGreen, kBlue, kYellow};
    VideoFixture fx;
    fx.spans = {{1.0, colours[0]}, {1.0, colours[1]}, {1.0, colours[2]}, {1.0, colours[3]}};
    ASSERT_TRUE(MakeVideoMov(scratch.Utf8(L"four.mov"), fx));
    ASSERT_TRUE(ReadStreamPackets(scratch.Utf8(L"four.mov"), true, &stream));
    ASSERT_EQ(stream.packets.size(), 120u);
    ASSERT_TRUE(EncodeTone(scratch.Utf8(L"tone4.m4a"), AudioCodec::Aac, 4.0, 440.0, &tone));
    ASSERT_GE(tone.packets.size(), 160u);
    const double kToleranceUs = FILE_CLOCK_TOLERANCE_US;

    struct Step {
        double at;       // the sender's clock steps for the units from this receiver time on
        double seconds;  // by this much
    };
    struct Row {
        const char* name;
        double pauseAt;  // both clocks pause this long before the first unit from this time on
        double pause;
        std::vector<Step> steps;
        double lateAtStep;  // the unit at the first step comes this much later
        bool hidden;        // a step back hidden by the pause: the file is held to the receiver's clock
        // The units of each side recorded (the fixture's first ones; 0: the
        // side is not recorded).
        size_t videoUnits = SIZE_MAX;
        size_t audioUnits = SIZE_MAX;
    } rows[] = {
        {"back 0.5 s onto a key frame", 0, 0, {{1.0, -0.5}}, 0, false},
        {"ahead 0.9 s", 0, 0, {{1.0, 0.9}}, 0, false},
        {"ahead 0.9 s five times", 0, 0, {{1.0, 0.9}, {1.5, 0.9}, {2.0, 0.9}, {2.5, 0.9}, {3.0, 0.9}}, 0, false},
        {"both clocks pause 3 s, then the sender steps back 2.5 s", 1.0, 3.0, {{4.0, -2.5}}, 0, true},
        {"back 10 s, the unit at the step received 0.3 s late", 0, 0, {{1.0, -10.0}}, 0.3, false},
        {"a +1.0 s correction", 0, 0, {{1.0, 1.0}}, 0, false},
        {"both clocks pause 3 s, the unit after the next steps back 10 s", 1.0, 3.0, {{4.03, -10.0}}, 0, false},
        {"both clocks pause 3 s, the next unit steps back 10 s", 1.0, 3.0, {{4.0, -10.0}}, 0, true},
        {"ahead 10 s", 0, 0, {{1.0, 10.0}}, 0, false},
        // The sender corrects its clock again 2 s later: by then the hidden
        // step has shown.
        {"both clocks pause 3 s, the sender steps back 2.5 s and 2 s later ahead 2.5 s",
         1.0,
         3.0,
         {{4.0, -2.5}, {6.0, 2.5}},
         0,
         true},
        // Stopped inside the window.
        {"both clocks pause 3 s, the next unit steps back 10 s, stopped 0.5 s later",
         1.0,
         3.0,
         {{4.0, -10.0}},
         0,
         true,
         45,
         65},
        {"60 pictures, both clocks pause 3 s before picture 30, then the sender steps back 2.5 s",
         1.0,
         3.0,
         {{4.0, -2.5}},
         0,
         true,
         60,
         0},
        {"16 packets, both clocks pause 3 s before packet 8, then the sender steps back 2.5 s",
         8 * 1024 / 44100.0,
         3.0,
         {{8 * 1024 / 44100.0 + 3.0, -2.5}},
         0,
         true,
         0,
         16},
    };
    enum Receiver { kRegular, kPairAtTheStep, kStallAtTheStep, kJitter, kNoTimeAtTheStep };
    const char* receiverNames[] = {"regular", "the unit before the step received with it",
                                   "a 0.4 s stall at the step and its burst, drained before the end",
                                   "jitter of +-100 ms", "no receiver time at the step"};

    // One row on one side with one receiver; a failed assertion ends only its run.
    auto run = [&](const Row& row, bool video, Receiver receiver) {
        ZDVideoSection pictures;
        ZDAudioSection sound;
        const std::string name =
            std::string(video ? "video: " : "audio: ") + row.name + " (" + receiverNames[receiver] + ")";
        const size_t units =
            std::min(video ? stream.packets.size() : tone.packets.size(), video ? row.videoUnits : row.audioUnits);
        if (units == 0)
            return;
        const double unitSeconds = video ? 1.0 / 30 : 1024.0 / 44100;
        const double usualUs = video ? (double)MIRROR_CLOCK_FRAME_US : 1024 * 1e6 / 44100;
        // Where the receiver's clock puts each unit (seconds since the first),
        // the sender's time of it, and when the owner gives it to the section.
        std::vector<double> nominal(units), sent(units), received(units);
        size_t stepUnit = units;
        for (size_t i = 0; i < units; i++) {
            const double t = (double)i * unitSeconds;
            nominal[i] = t + (row.pauseAt > 0 && t >= row.pauseAt - 1e-9 ? row.pause : 0);
            sent[i] = nominal[i];
            for (const Step& step : row.steps)
                sent[i] += nominal[i] >= step.at - 1e-9 ? step.seconds : 0;
            if (stepUnit == units && nominal[i] >= row.steps[0].at - 1e-9)
                stepUnit = i;
            received[i] = nominal[i];
        }
        ASSERT_LT(stepUnit + 1, units) << name;
        uint32_t seed = 2024;
        for (size_t i = 1; i + 1 < units && receiver == kJitter; i++) {
            seed = seed * 1664525u + 1013904223u;
            received[i] += ((double)(seed >> 8) / (1 << 24) - 0.5) * 0.2;
        }
        received[stepUnit] += row.lateAtStep;
        if (receiver == kPairAtTheStep)
            received[stepUnit - 1] = received[stepUnit];
        if (receiver == kStallAtTheStep) {
            // A stall whose burst still drains when the recording ends hides
            // how late the units lastingly are: at most half of what follows
            // the step, so that it drains.
            received[stepUnit] += std::min(0.4, (nominal[units - 1] - nominal[stepUnit]) / 2);
            for (size_t i = stepUnit + 1; i < units; i++)
                received[i] = std::max(received[i], received[i - 1] + unitSeconds / 2);
        }
        // The stream comes in order: no unit is received before the one before it.
        for (size_t i = 1; i < units; i++)
            received[i] = std::max(received[i], received[i - 1]);
        const bool timeKnown = receiver != kNoTimeAtTheStep;

        if (video) {
            Place(pictures);
            ASSERT_TRUE(pictures.Start(T0)) << name;
            ASSERT_EQ(FeedCodec(pictures, stream, 0, 320, 240), 1) << name;
        } else {
            Place(sound);
            ASSERT_TRUE(sound.Start(T0)) << name;
            ASSERT_TRUE(sound.Open(FmtpFor(AudioCodec::Aac, tone).c_str(), RtpmapFor(AudioCodec::Aac).c_str()));
        }
        for (size_t i = 0; i < units; i++) {
            const uint64_t at = timeKnown || i != stepUnit ? T0 + (uint64_t)llround(received[i] * 1e6) : 0;
            int written;
            if (video) {
                Buffer unit(NewBuffer(stream.packets[i]));
                Buffer header(NewBuffer(MakeMirrorHeader(MIRROR_KIND_VIDEO, 0, 100.0 + sent[i])));
                written = pictures.WriteFrame(unit.get(), header.get(), 1, 1, at);
            } else {
                const uint32_t rtp = 90000000u + (uint32_t)(int64_t)llround(sent[i] * 44100);
                Buffer packet(NewBuffer(MakeRtpPacket(rtp, (uint16_t)i, tone.packets[i])));
                written = sound.WritePacket(packet.get(), at);
            }
            EXPECT_EQ(written, 1) << name << ": unit " << i;
            // A packet from before the step sent again: late by its sequence
            // number, it is left out and shifts nothing.
            if (!video && i == stepUnit + 2) {
                const size_t again = stepUnit - 1;
                const uint32_t rtp = 90000000u + (uint32_t)(int64_t)llround(sent[again] * 44100);
                Buffer packet(NewBuffer(MakeRtpPacket(rtp, (uint16_t)again, tone.packets[again])));
                EXPECT_EQ(sound.WritePacket(packet.get(), at), 0) << name << ": packet " << again << " again";
            }
        }
        ZDBaseSection& section = video ? (ZDBaseSection&)pictures : (ZDBaseSection&)sound;
        EXPECT_TRUE(section.Stop(T0 + (uint64_t)llround((received.back() + 1) * 1e6))) << name;

        // Every unit once, in order.
        const std::string path = Utf8(ZDBaseSectionTestAccess::Path(section));
        EncodedStream saved;
        ASSERT_TRUE(ReadStreamPackets(path, video, &saved)) << name;
        ASSERT_EQ(saved.packets.size(), units) << name;
        std::vector<double> placeUs(units);
        for (size_t i = 0; i < units; i++) {
            EXPECT_EQ(saved.packets[i], video ? stream.packets[i] : tone.packets[i]) << name << ": unit " << i;
            placeUs[i] = (double)saved.pts[i] * 1e6 * saved.timeBaseNum / saved.timeBaseDen;
        }
        // A unit after the one before it, where the receiver's clock puts it.
        const double marginUs = usualUs + kToleranceUs;
        for (size_t i = 0; i < units; i++) {
            const double offUs = placeUs[i] - nominal[i] * 1e6;
            if (i > 0) {
                EXPECT_GE(placeUs[i] - placeUs[i - 1], usualUs - 500) << name << ": unit " << i;
            }
            if (!row.hidden) {
                EXPECT_NEAR(offUs, 0, 1000) << name << ": unit " << i;
                continue;
            }
            EXPECT_LE(fabs(offUs), marginUs) << name << ": unit " << i << " off by " << offUs << " us";
        }

        // Inside the described span, which is as long as the file. It starts
        // at the first unit's receipt, or before it by the least delay the
        // units showed (the jitter brings some before their time).
        Description d(video ? pictures.CopyDescription() : sound.CopyDescription());
        const double spanUs = (double)(d.U(TRACK_KEY_END) - d.U(TRACK_KEY_START));
        double earliest = 0;
        for (size_t i = 0; i < units; i++)
            earliest = std::min(earliest, received[i] - nominal[i]);
        EXPECT_LE(d.U(TRACK_KEY_START), T0) << name;
        EXPECT_GE((double)d.U(TRACK_KEY_START), (double)T0 + earliest * 1e6 - 1) << name;
        for (size_t i = 0; i < units; i++)
            EXPECT_LE(placeUs[i], spanUs + 1) << name << ": unit " << i;
        EXPECT_LT(spanUs - placeUs.back(), marginUs + usualUs) << name;

        // The pictures decode whole, each in its colour.
        if (video) {
            std::vector<ShownPicture> shown;
            ASSERT_TRUE(EveryPicture(path, &shown)) << name;
            ASSERT_EQ(shown.size(), units) << name;
            for (size_t i = 0; i < units; i++) {
                EXPECT_FALSE(shown[i].damaged) << name << ": picture " << i;
                EXPECT_NEAR(shown[i].seconds * 1e6, placeUs[i], 2000) << name << ": picture " << i;
                EXPECT_LT(ColourDistance(shown[i].centre, colours[i / 30]), 40) << name << ": picture " << i;
            }
        }
    };
    for (const Row& row : rows) {
        for (int receiver = kRegular; receiver <= kNoTimeAtTheStep; receiver++) {
            for (bool video : {true, false})
                run(row, video, (Receiver)receiver);
        }
    }
}

TEST_F(Sections, StartAgainKeepsTheRunningWritersFile) {
    ZDAudioSection audio;
    Place(audio);
    audio.Start(T0);
    std::string first = ZDBaseSectionTestAccess::Path(audio);
    audio.Start(T0 + 1);  // no writer yet: a new name
    EXPECT_NE(ZDBaseSectionTestAccess::Path(audio), first);
    ASSERT_TRUE(audio.Open("", "96 L16/44100/2"));
    std::string running = ZDBaseSectionTestAccess::Path(audio);
    EXPECT_TRUE(audio.Start(T0 + 2000000));
    EXPECT_EQ(ZDBaseSectionTestAccess::Path(audio), running);
    EXPECT_EQ(ZDBaseSectionTestAccess::Start(audio), T0 + 2000000);
    EXPECT_EQ(ZDBaseSectionTestAccess::End(audio), T0 + 2500000);
}

// Started again while its writer runs, an audio section goes on in the same
// file, and the file's track never starts after its first packet: the audio
// is not placed later by the time between the two starts.
TEST_F(Sections, StartAgainKeepsTheRunningFilesStartAtItsFirstPacket) {
    EncodedStream tone;
    ZDAudioSection audio;
    ASSERT_NO_FATAL_FAILURE(StartTone(audio, &tone));
    const uint64_t first = T0 + 20000;
    for (int i = 0; i < 8; i++) {
        if (i == 4) {
            ASSERT_TRUE(audio.Start(T0 + 2000000));
        }
        Buffer packet(NewBuffer(MakeRtpPacket(1000 + 1024 * i, (uint16_t)i, tone.packets[(size_t)i])));
        ASSERT_EQ(audio.WritePacket(packet.get(), (i < 4 ? first : T0 + 2000000) + 23220 * (uint64_t)i), 1) << i;
    }
    EXPECT_TRUE(audio.Stop(T0 + 2300000));
    ASSERT_EQ(audio.GetTrackCount(), 1);
    EncodedStream saved;
    ASSERT_TRUE(ReadStreamPackets(Utf8(ZDBaseSectionTestAccess::Path(audio)), false, &saved));
    EXPECT_EQ(saved.packets.size(), 8u);
    Description d(audio.CopyDescription());
    EXPECT_EQ(d.U(TRACK_KEY_START), first);
    EXPECT_EQ(d.U(TRACK_KEY_END), T0 + 2000000 + 7 * 23220);
}

// The end follows only times after the start, and a description never ends
// before it starts.
TEST_F(Sections, EndsNeverBeforeTheStart) {
    ZDBlackSection black;
    black.SetTrackId(3);
    black.SetSize(320, 240);
    black.Start(1000000);
    black.WriteFrame(nullptr, nullptr, 0, 0, 0);
    black.WriteFrame(nullptr, nullptr, 0, 0, 500);
    EXPECT_EQ(ZDBaseSectionTestAccess::End(black), 1500000u);
    black.WriteFrame(nullptr, nullptr, 0, 0, 2000000);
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
    EXPECT_EQ(FeedCodec(video, stream, 0, 320, 240), 0);
    EXPECT_FALSE(ZDVideoSectionTestAccess::HasWriter(video));  // not asked for
    link.codecPending = 1;
    EXPECT_EQ(FeedCodec(video, stream, 0, 320, 240), 1);
    EXPECT_TRUE(ZDVideoSectionTestAccess::HasWriter(video));
    EXPECT_EQ(link.codecPending, 0);
    // A header too short for its kind is dropped; the end still follows.
    Buffer unit(NewBuffer(stream.packets[0]));
    Buffer shortHeader(NewBuffer(std::vector<uint8_t>(10, 0)));
    EXPECT_EQ(video.WriteFrame(unit.get(), shortHeader.get(), 1, 1, T0 + 5), 0);
    EXPECT_FALSE(ZDVideoSectionTestAccess::SeenIdr(video));
    EXPECT_EQ(ZDBaseSectionTestAccess::End(video), T0 + 5);

    FeedUnits(video, stream, 1, 30, 0, 0);  // red, no key frame among them: nowhere
    EXPECT_FALSE(ZDVideoSectionTestAccess::SeenIdr(video));
    FeedUnits(video, stream, 30, 60);  // from the blue key frame on
    EXPECT_TRUE(ZDVideoSectionTestAccess::SeenIdr(video));
    EXPECT_TRUE(video.Stop(T0 + 2000000));
    EXPECT_EQ(ZDBaseSectionTestAccess::Stop(video), T0 + 2000000);

    EncodedStream saved;
    ASSERT_TRUE(ReadStreamPackets(Utf8(ZDBaseSectionTestAccess::Path(video)), true, &saved));
    ASSERT_EQ(saved.packets.size(), 30u);
    EXPECT_TRUE(saved.key[0]);
    EXPECT_EQ(saved.pts[0], 0);
    std::vector<Picture> pictures;
    ASSERT_TRUE(PicturesAt(Utf8(ZDBaseSectionTestAccess::Path(video)), {0.0, 0.9}, &pictures));
    EXPECT_LT(ColourDistance(pictures[0].Centre(), kBlue), 40);
    EXPECT_LT(ColourDistance(pictures[1].Centre(), kBlue), 40);

    Description d(video.CopyDescription());
    EXPECT_EQ(d.Text(TRACK_KEY_TYPE), "video");
    EXPECT_EQ(d.Text(TRACK_KEY_FILE), FileInBaseFolder(ZDBaseSectionTestAccess::Path(video)));
    // The file's time zero is the blue key frame a second after Start: the
    // track starts there.
    EXPECT_EQ(d.U(TRACK_KEY_START), T0 + 1000000);
    // It ends one frame after its newest picture, which is shown that long.
    EXPECT_EQ(d.U(TRACK_KEY_END), T0 + (uint64_t)(59.0 / 30 * 1e6) + kFrameUs);
    EXPECT_EQ(d.U(TRACK_KEY_FPS), 30u);
}

// A writer whose file could not be opened is not kept: the codec packet
// sent again once the file can be made starts the recording.
TEST_F(Sections, ACodecPacketSentAgainRetriesAWriterThatDidNotOpen) {
    EncodedStream stream;
    MakeVideo(L"retry.mov", 320, 240, kRed, kBlue, &stream);
    ASSERT_TRUE(testfiles::WriteFileBytes(scratch.Wide(L"plain.txt"), "x"));
    struct Case {
        const char* name;
        bool beforeStart;  // else no unique name can be made at Start
    } cases[] = {{"codec packet before Start", true}, {"no unique name at Start", false}};
    for (const Case& c : cases) {
        ZDVideoSection video;
        Place(video);
        // A codec packet whose writer did not open went nowhere: 0.
        if (c.beforeStart) {
            EXPECT_EQ(FeedCodec(video, stream, 0, 320, 240), 0) << c.name;
            ASSERT_TRUE(video.Start(T0));
        } else {
            video.SetNewFileDirectory(scratch.Ansi(L"plain.txt\\sub"));
            ASSERT_TRUE(video.Start(T0));
            EXPECT_EQ(ZDBaseSectionTestAccess::Path(video), "") << c.name;
            EXPECT_EQ(FeedCodec(video, stream, 0, 320, 240), 0) << c.name;
            video.SetNewFileDirectory(folder);
        }
        EXPECT_FALSE(ZDVideoSectionTestAccess::HasWriter(video)) << c.name;
        FeedUnits(video, stream, 0, 10, 0, 0);  // nowhere to go
        EXPECT_EQ(FeedCodec(video, stream, 0, 320, 240), 1) << c.name;
        ASSERT_TRUE(ZDVideoSectionTestAccess::HasWriter(video)) << c.name;
        FeedUnits(video, stream, 30, 60);
        EXPECT_TRUE(video.Stop(T0 + 2000000)) << c.name;
        EncodedStream saved;
        ASSERT_TRUE(ReadStreamPackets(Utf8(ZDBaseSectionTestAccess::Path(video)), true, &saved)) << c.name;
        EXPECT_EQ(saved.packets.size(), 30u) << c.name;
        EXPECT_EQ(PathDeleteLastComponent(ZDBaseSectionTestAccess::Path(video)), folder) << c.name;
    }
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
        EXPECT_EQ(ZDVideoSectionTestAccess::Orientation(video), c.orientation);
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
    std::string firstPath = ZDBaseSectionTestAccess::Path(video);
    FeedCodec(video, first, 0, 320, 240);  // the same stream again
    EXPECT_EQ(ZDBaseSectionTestAccess::Path(video), firstPath);
    FeedUnits(video, first, 30, 60);
    FeedCodec(video, second, 0, 160, 120);
    std::string secondPath = ZDBaseSectionTestAccess::Path(video);
    EXPECT_NE(secondPath, firstPath);
    EXPECT_FALSE(ZDVideoSectionTestAccess::SeenIdr(video));
    FeedUnits(video, second, 1, 30, 2.0, 0);  // no key frame: nothing written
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
    EXPECT_EQ(d.Text(TRACK_KEY_FILE), FileInBaseFolder(secondPath));
    EXPECT_EQ(d.F(TRACK_KEY_WIDTH), 160.0f);

    // Each file is a track of its own, in the format it was recorded in: the
    // first from its first picture until the second file's first picture
    // (the yellow key frame at 3 s), the second from there to the end.
    video.SetTrackId(10);
    ASSERT_EQ(video.GetTrackCount(), 2);
    CFRef<CFMutableArrayRef> tracks(video.CopyDescriptions());
    ASSERT_EQ(CFArrayGetCount(tracks), 2);
    struct Track {
        std::string path;
        float width;
        uint64_t start, end;
    } expected[] = {
        {firstPath, 320, T0, T0 + 3000000},
        {secondPath, 160, T0 + 3000000, T0 + (uint64_t)((2.0 + 59.0 / 30) * 1e6) + kFrameUs},
    };
    for (int i = 0; i < 2; i++) {
        ZDPlistHelp t;
        t.Attach((CFMutableDictionaryRef)CFArrayGetValueAtIndex(tracks, i), 0);
        EXPECT_EQ(t.GetString(TRACK_KEY_TYPE), "video") << i;
        EXPECT_EQ(t.GetLongLong(TRACK_KEY_TRACKID), 10 + i) << i;
        EXPECT_EQ(t.GetString(TRACK_KEY_FILE), FileInBaseFolder(expected[i].path)) << i;
        EXPECT_EQ(t.GetFloat(TRACK_KEY_WIDTH), expected[i].width) << i;
        EXPECT_EQ(t.GetULongLong(TRACK_KEY_START), expected[i].start) << i;
        EXPECT_EQ(t.GetULongLong(TRACK_KEY_END), expected[i].end) << i;
        EXPECT_EQ(t.GetULongLong(TRACK_KEY_FPS), 30u) << i;
        t.Clear();
    }
}

// A new stream format while units are held (a pause of both clocks hid a
// step back of the sender's clock, and the window has not passed): a codec
// packet of another format for video, another stream's Open for audio. The
// held units go into the file they were taken for, on the receiver's clock;
// the new format's units into a file of their own; every unit is written
// once.
TEST_F(Sections, ANewFormatWhileUnitsAreHeldWritesThemIntoTheirFile) {
    EncodedStream first, second, aac, pcm;
    MakeVideo(L"held-first.mov", 320, 240, kRed, kBlue, &first);
    MakeVideo(L"held-second.mov", 160, 120, kGreen, kYellow, &second);
    ASSERT_TRUE(EncodeTone(scratch.Utf8(L"held-aac.m4a"), AudioCodec::Aac, 1.0, 440.0, &aac));
    ASSERT_TRUE(EncodeTone(scratch.Utf8(L"held-pcm.m4a"), AudioCodec::PcmS16le, 0.5, 440.0, &pcm));
    const double kPause = 3.0, kStepBack = 2.5;
    for (bool video : {true, false}) {
        const char* name = video ? "video, a new codec packet" : "audio, another stream's Open";
        ZDVideoSection pictures;
        ZDAudioSection sound;
        ZDBaseSection& section = video ? (ZDBaseSection&)pictures : (ZDBaseSection&)sound;
        Place(section);
        ASSERT_TRUE(section.Start(T0)) << name;
        if (video) {
            ASSERT_EQ(FeedCodec(pictures, first, 0, 320, 240), 1) << name;
        } else {
            ASSERT_TRUE(sound.Open(FmtpFor(AudioCodec::Aac, aac).c_str(), RtpmapFor(AudioCodec::Aac).c_str()));
        }
        const std::string firstPath = ZDBaseSectionTestAccess::Path(section);
        // The units before the pause, and half a second of them after it.
        const double unitSeconds = video ? 1.0 / 30 : 1024.0 / 44100;
        const size_t pauseBefore = video ? 30 : 8, units = video ? 45 : 30;
        ASSERT_GE(aac.packets.size(), 30u);
        std::vector<double> nominal(units);
        for (size_t i = 0; i < units; i++) {
            const bool after = i >= pauseBefore;
            nominal[i] = (double)i * unitSeconds + (after ? kPause : 0);
            const double sent = nominal[i] - (after ? kStepBack : 0);
            const uint64_t at = T0 + (uint64_t)llround(nominal[i] * 1e6);
            int taken;
            if (video) {
                Buffer unit(NewBuffer(first.packets[i]));
                Buffer header(NewBuffer(MakeMirrorHeader(MIRROR_KIND_VIDEO, 0, 100.0 + sent)));
                taken = pictures.WriteFrame(unit.get(), header.get(), 1, 1, at);
            } else {
                const uint32_t rtp = 90000000u + (uint32_t)llround(sent * 44100);
                Buffer packet(NewBuffer(MakeRtpPacket(rtp, (uint16_t)i, aac.packets[i])));
                taken = sound.WritePacket(packet.get(), at);
            }
            EXPECT_EQ(taken, 1) << name << ": unit " << i;
        }
        // The new format, a unit later.
        const double newAt = nominal.back() + unitSeconds;
        const size_t newUnits = video ? 30 : 4;
        if (video) {
            Buffer record(NewBuffer(second.extradata));
            Buffer header(NewBuffer(MakeMirrorHeader(MIRROR_KIND_CODEC, 0, 0, 160, 120)));
            ASSERT_EQ(pictures.WriteFrame(record.get(), header.get(), 1, 1, T0 + (uint64_t)llround(newAt * 1e6)), 1)
                << name;
        } else {
            ASSERT_TRUE(sound.Open(FmtpFor(AudioCodec::PcmS16le, pcm).c_str(), RtpmapFor(AudioCodec::PcmS16le).c_str()))
                << name;
        }
        const std::string secondPath = ZDBaseSectionTestAccess::Path(section);
        EXPECT_NE(secondPath, firstPath) << name;
        size_t pcmBytes = 0;
        for (size_t k = 0; k < newUnits; k++) {
            const double seconds = newAt + (double)k * (video ? 1.0 / 30 : 352.0 / 44100);
            const uint64_t at = T0 + (uint64_t)llround(seconds * 1e6);
            int taken;
            if (video) {
                Buffer unit(NewBuffer(second.packets[30 + k]));  // from the yellow key frame on
                Buffer header(NewBuffer(MakeMirrorHeader(MIRROR_KIND_VIDEO, 0, 100.0 + seconds - kStepBack)));
                taken = pictures.WriteFrame(unit.get(), header.get(), 1, 1, at);
            } else {
                const uint32_t rtp = 90000000u + (uint32_t)llround((seconds - kStepBack) * 44100);
                Buffer packet(NewBuffer(MakeRtpPacket(rtp, (uint16_t)(units + k), pcm.packets[k])));
                taken = sound.WritePacket(packet.get(), at);
                pcmBytes += pcm.packets[k].size();
            }
            EXPECT_EQ(taken, 1) << name << ": new unit " << k;
        }
        EXPECT_TRUE(section.Stop(T0 + (uint64_t)llround((newAt + 1) * 1e6))) << name;

        // The old file: every unit once, in order, the held ones on the
        // receiver's clock, all inside its track, which ends where the new
        // file's begins.
        EncodedStream saved;
        ASSERT_TRUE(ReadStreamPackets(Utf8(firstPath), video, &saved)) << name;
        ASSERT_EQ(saved.packets.size(), units) << name;
        const double marginUs = (video ? (double)MIRROR_CLOCK_FRAME_US : 1024 * 1e6 / 44100) + FILE_CLOCK_TOLERANCE_US;
        for (size_t i = 0; i < units; i++) {
            EXPECT_EQ(saved.packets[i], video ? first.packets[i] : aac.packets[i]) << name << ": unit " << i;
            const double placeUs = (double)saved.pts[i] * 1e6 * saved.timeBaseNum / saved.timeBaseDen;
            EXPECT_NEAR(placeUs, nominal[i] * 1e6, marginUs) << name << ": unit " << i;
        }
        ASSERT_EQ(section.GetTrackCount(), 2) << name;
        CFRef<CFMutableArrayRef> tracks(section.CopyDescriptions());
        ZDPlistHelp t;
        t.Attach((CFMutableDictionaryRef)CFArrayGetValueAtIndex(tracks, 0), 0);
        EXPECT_EQ(t.GetString(TRACK_KEY_FILE), FileInBaseFolder(firstPath)) << name;
        EXPECT_EQ(t.GetULongLong(TRACK_KEY_START), T0) << name;
        EXPECT_EQ(t.GetULongLong(TRACK_KEY_END), T0 + (uint64_t)llround(newAt * 1e6)) << name;
        t.Clear();
        if (video) {
            std::vector<ShownPicture> shown;
            ASSERT_TRUE(EveryPicture(Utf8(firstPath), &shown)) << name;
            ASSERT_EQ(shown.size(), units) << name;
            for (size_t i = 0; i < units; i++) {
                EXPECT_FALSE(shown[i].damaged) << name << ": picture " << i;
                EXPECT_LT(ColourDistance(shown[i].centre, i < 30 ? kRed : kBlue), 40) << name << ": picture " << i;
            }
        }
        // The new file: the new format's units, once.
        EncodedStream after;
        ASSERT_TRUE(ReadStreamPackets(Utf8(secondPath), video, &after)) << name;
        size_t bytes = 0;
        for (const std::vector<uint8_t>& packet : after.packets)
            bytes += packet.size();
        EXPECT_EQ(video ? after.packets.size() : bytes, video ? newUnits : pcmBytes)
            << name;  // the PCM reader may join packets
    }
}

// A new RTP session of the same stream (the stream set up again, its
// numbers lying behind the old session's newest; or not set up again, its
// numbers far from the old session's or a little behind its newest), and
// 32767 packets lost in a row inside one session; and a new session whose
// first packet, set aside until the next tells its session, is the last
// before Stop, or is followed by the stream set up again: every packet given
// in sequence is written once, in order, on the receiver's clock and inside
// the described span.
TEST_F(Sections, ANewRtpSessionOrALongLossKeepsEveryPacket) {
    EncodedStream tone;
    ASSERT_TRUE(EncodeTone(scratch.Utf8(L"sessions.m4a"), AudioCodec::Aac, 1.0, 440.0, &tone));
    const size_t before = 20, units = 40;
    ASSERT_GE(tone.packets.size(), units);
    const double unitSeconds = 1024.0 / 44100;
    const uint16_t newest = 1000 + before - 1;
    struct Case {
        const char* name;
        bool openAgain;
        uint16_t sequence;       // the first number after the change
        bool newTimestamps;      // the new session's timestamps start afresh
        double gap;              // seconds without packets before it
        size_t given = units;    // packets before Stop
        size_t openAt = before;  // where the stream is set up again
    } cases[] = {
        {"the stream set up again, its numbers 50 behind the old session's", true, (uint16_t)(newest - 50), true, 0.3},
        {"the stream set up again, its numbers 20000 behind", true, (uint16_t)(newest - 20000), true, 0.3},
        {"a new session the stream was not set up for", false, 40000, true, 0.3},
        {"a new session the stream was not set up for, its numbers 50 behind", false, (uint16_t)(newest - 50), true,
         0.3},
        {"32767 packets lost in a row", false, (uint16_t)(newest + 32768), false, 32767 * unitSeconds},
        {"a new session's first packet, then Stop", false, 40000, true, 0.3, before + 1},
        {"a new session's first packet, then the stream set up again", true, 40000, true, 0.3, units, before + 1},
    };
    const double marginUs = FILE_CLOCK_TOLERANCE_US + unitSeconds * 1e6;
    for (const Case& c : cases) {
        ZDAudioSection audio;
        Place(audio);
        ASSERT_TRUE(audio.Start(T0)) << c.name;
        ASSERT_TRUE(audio.Open(FmtpFor(AudioCodec::Aac, tone).c_str(), RtpmapFor(AudioCodec::Aac).c_str()));
        std::vector<double> nominal(c.given);
        for (size_t i = 0; i < c.given; i++) {
            const bool after = i >= before;
            nominal[i] = (double)i * unitSeconds + (after ? c.gap : 0);
            if (i == c.openAt && c.openAgain) {
                ASSERT_TRUE(audio.Open(FmtpFor(AudioCodec::Aac, tone).c_str(), RtpmapFor(AudioCodec::Aac).c_str()));
            }
            const uint16_t sequence = after ? (uint16_t)(c.sequence + (i - before)) : (uint16_t)(1000 + i);
            const uint32_t rtp = after && c.newTimestamps ? 123456789u + 1024 * (uint32_t)(i - before)
                                                          : 90000000u + (uint32_t)llround(nominal[i] * 44100);
            Buffer packet(NewBuffer(MakeRtpPacket(rtp, sequence, tone.packets[i])));
            EXPECT_EQ(audio.WritePacket(packet.get(), T0 + (uint64_t)llround(nominal[i] * 1e6)), 1)
                << c.name << ": packet " << i;
        }
        EXPECT_TRUE(audio.Stop(T0 + (uint64_t)llround((nominal.back() + 0.1) * 1e6))) << c.name;

        EncodedStream saved;
        ASSERT_TRUE(ReadStreamPackets(Utf8(ZDBaseSectionTestAccess::Path(audio)), false, &saved)) << c.name;
        ASSERT_EQ(saved.packets.size(), c.given) << c.name;
        Description d(audio.CopyDescription());
        const double startUs = (double)(d.U(TRACK_KEY_START) - T0);
        const double endUs = (double)(d.U(TRACK_KEY_END) - T0);
        for (size_t i = 0; i < c.given; i++) {
            EXPECT_EQ(saved.packets[i], tone.packets[i]) << c.name << ": packet " << i;
            const double atUs = startUs + (double)saved.pts[i] * 1e6 * saved.timeBaseNum / saved.timeBaseDen;
            EXPECT_NEAR(atUs, nominal[i] * 1e6, marginUs) << c.name << ": packet " << i;
            EXPECT_LE(atUs, endUs + marginUs) << c.name << ": packet " << i;
        }
    }
}

// A late start: the first units reach the receiver 1.5 s after they were
// captured and their backlog comes at twice the stream's rate, and the owner
// starts the section at the first one's receipt. The file's track starts
// where the clock places its first unit, at its capture (so 1.5 s before
// Start), and every unit lies at its capture on the receiver's clock.
TEST_F(Sections, ALateStartMovesTheDescribedStartToTheFirstUnit) {
    EncodedStream stream, tone;
    const Rgb colours[] = {kRed, kGreen, kBlue, kYellow};
    VideoFixture fx;
    fx.spans = {{1.0, colours[0]}, {1.0, colours[1]}, {1.0, colours[2]}, {1.0, colours[3]}};
    ASSERT_TRUE(MakeVideoMov(scratch.Utf8(L"late.mov"), fx));
    ASSERT_TRUE(ReadStreamPackets(scratch.Utf8(L"late.mov"), true, &stream));
    ASSERT_EQ(stream.packets.size(), 120u);
    ASSERT_TRUE(EncodeTone(scratch.Utf8(L"late.m4a"), AudioCodec::Aac, 4.0, 440.0, &tone));
    const double kLate = 1.5;
    auto received = [&](double capture) {
        return T0 + (uint64_t)llround(std::max(capture, kLate + capture / 2) * 1e6);
    };
    for (bool video : {true, false}) {
        const char* name = video ? "video" : "audio";
        ZDVideoSection pictures;
        ZDAudioSection sound;
        ZDBaseSection& section = video ? (ZDBaseSection&)pictures : (ZDBaseSection&)sound;
        Place(section);
        ASSERT_TRUE(section.Start(received(0))) << name;
        const size_t units = video ? stream.packets.size() : tone.packets.size();
        const double unitSeconds = video ? 1.0 / 30 : 1024.0 / 44100;
        if (video) {
            Buffer record(NewBuffer(stream.extradata));
            Buffer header(NewBuffer(MakeMirrorHeader(MIRROR_KIND_CODEC, 0, 0, 320, 240)));
            ASSERT_EQ(pictures.WriteFrame(record.get(), header.get(), 1, 1, received(0)), 1);
        } else {
            ASSERT_TRUE(sound.Open(FmtpFor(AudioCodec::Aac, tone).c_str(), RtpmapFor(AudioCodec::Aac).c_str()));
        }
        for (size_t i = 0; i < units; i++) {
            const double capture = (double)i * unitSeconds;
            int taken;
            if (video) {
                Buffer unit(NewBuffer(stream.packets[i]));
                Buffer header(NewBuffer(MakeMirrorHeader(MIRROR_KIND_VIDEO, 0, 100.0 + capture)));
                taken = pictures.WriteFrame(unit.get(), header.get(), 1, 1, received(capture));
            } else {
                Buffer packet(NewBuffer(MakeRtpPacket(90000000u + 1024 * (uint32_t)i, (uint16_t)i, tone.packets[i])));
                taken = sound.WritePacket(packet.get(), received(capture));
            }
            EXPECT_EQ(taken, 1) << name << ": unit " << i;
        }
        EXPECT_TRUE(section.Stop(received((double)units * unitSeconds))) << name;

        const std::string path = Utf8(ZDBaseSectionTestAccess::Path(section));
        EncodedStream saved;
        ASSERT_TRUE(ReadStreamPackets(path, video, &saved)) << name;
        ASSERT_EQ(saved.packets.size(), units) << name;
        Description d(video ? pictures.CopyDescription() : sound.CopyDescription());
        EXPECT_NEAR((double)d.U(TRACK_KEY_START), (double)T0, 1000) << name;
        const double endUs = (double)(d.U(TRACK_KEY_END) - T0);
        for (size_t i = 0; i < units; i++) {
            const double atUs = (double)(d.U(TRACK_KEY_START) - T0) +
                                (double)saved.pts[i] * 1e6 * saved.timeBaseNum / saved.timeBaseDen;
            EXPECT_NEAR(atUs, (double)i * unitSeconds * 1e6, 1000) << name << ": unit " << i;
            EXPECT_LE(atUs, endUs + 1) << name << ": unit " << i;
        }
        if (video) {
            std::vector<ShownPicture> shown;
            ASSERT_TRUE(EveryPicture(path, &shown));
            ASSERT_EQ(shown.size(), units);
            for (size_t i = 0; i < units; i++)
                EXPECT_LT(ColourDistance(shown[i].centre, colours[i / 30]), 40) << "picture " << i;
        }
    }
}

// A file whose writes fail (a full disk, a lost drive) cannot be finished:
// Stop reports it, also for a file that a new codec packet or another audio
// stream's Open closed before, and the file stays on disk and a track of the
// section.
TEST_F(Sections, StopReportsAFileThatCouldNotBeFinished) {
    EncodedStream tone, pcm, first, second;
    ASSERT_TRUE(EncodeTone(scratch.Utf8(L"tone.m4a"), AudioCodec::Aac, 0.5, 440.0, &tone));
    ASSERT_TRUE(EncodeTone(scratch.Utf8(L"pcm.m4a"), AudioCodec::PcmS16le, 0.5, 440.0, &pcm));
    MakeVideo(L"first.mov", 320, 240, kRed, kBlue, &first);
    MakeVideo(L"second.mov", 160, 120, kGreen, kYellow, &second);
    enum Kind { kAudio, kAudioThenNewStream, kVideo, kVideoThenNewFormat };
    struct Case {
        const char* name;
        Kind kind;
        int tracks;
    } cases[] = {
        {"audio closed by Stop", kAudio, 1},
        {"audio closed by another stream's Open", kAudioThenNewStream, 2},
        {"video closed by Stop", kVideo, 1},
        {"video closed by a new codec packet", kVideoThenNewFormat, 2},
    };
    for (const Case& c : cases) {
        ZDAudioSection audio;
        ZDVideoSection video;
        const bool isAudio = c.kind == kAudio || c.kind == kAudioThenNewStream;
        ZDBaseSection& section = isAudio ? (ZDBaseSection&)audio : (ZDBaseSection&)video;
        Place(section);
        ASSERT_TRUE(section.Start(T0)) << c.name;
        if (isAudio) {
            ASSERT_TRUE(audio.Open(FmtpFor(AudioCodec::Aac, tone).c_str(), RtpmapFor(AudioCodec::Aac).c_str()));
            for (int i = 0; i < 8; i++) {
                Buffer packet(NewBuffer(MakeRtpPacket(1000 + 1024 * i, (uint16_t)i, tone.packets[(size_t)i])));
                audio.WritePacket(packet.get(), T0 + 23220 * (uint64_t)i);
            }
        } else {
            FeedCodec(video, first, 0, 320, 240);
            FeedUnits(video, first, 0, 30);
        }
        const std::string broken = ZDBaseSectionTestAccess::Path(section);
        ASSERT_TRUE(FailWritesTo(broken)) << c.name;
        if (c.kind == kVideoThenNewFormat) {
            FeedCodec(video, second, 0, 160, 120);
            FeedUnits(video, second, 30, 60, 1.0);
        }
        size_t pcmBytes = 0;
        if (c.kind == kAudioThenNewStream) {
            ASSERT_TRUE(audio.Open(FmtpFor(AudioCodec::PcmS16le, pcm).c_str(), RtpmapFor(AudioCodec::PcmS16le).c_str()))
                << c.name;
            for (int i = 0; i < 4; i++) {
                Buffer packet(NewBuffer(MakeRtpPacket(1000 + 352 * i, (uint16_t)(8 + i), pcm.packets[(size_t)i])));
                ASSERT_EQ(audio.WritePacket(packet.get(), T0 + 200000 + 7982 * (uint64_t)i), 1) << c.name;
                pcmBytes += pcm.packets[(size_t)i].size();
            }
        }
        EXPECT_FALSE(section.Stop(T0 + 3000000)) << c.name;
        EXPECT_TRUE(testfiles::PathExists(broken, CP_ACP)) << c.name;
        ASSERT_EQ(section.GetTrackCount(), c.tracks) << c.name;
        CFRef<CFMutableArrayRef> tracks(section.CopyDescriptions());
        ZDPlistHelp t;
        t.Attach((CFMutableDictionaryRef)CFArrayGetValueAtIndex(tracks, 0), 0);
        EXPECT_EQ(t.GetString(TRACK_KEY_FILE), FileInBaseFolder(broken)) << c.name;
        t.Clear();
        if (c.tracks == 2) {
            // The file after it is whole (the PCM reader may join packets).
            EncodedStream saved;
            ASSERT_TRUE(ReadStreamPackets(Utf8(ZDBaseSectionTestAccess::Path(section)), !isAudio, &saved)) << c.name;
            size_t bytes = 0;
            for (const std::vector<uint8_t>& packet : saved.packets)
                bytes += packet.size();
            EXPECT_EQ(isAudio ? bytes : saved.packets.size(), isAudio ? pcmBytes : 30u) << c.name;
        }
    }
}

// Opening an audio section again never loses what it recorded: the same
// stream goes on in its file; another stream, or any after Stop, gets a file
// of its own, and each file is a track of its own from its first packet.
TEST_F(Sections, OpeningAudioAgainKeepsWhatWasRecorded) {
    EncodedStream aac, pcm;
    ASSERT_TRUE(EncodeTone(scratch.Utf8(L"aac.m4a"), AudioCodec::Aac, 0.5, 440.0, &aac));
    ASSERT_TRUE(EncodeTone(scratch.Utf8(L"pcm.m4a"), AudioCodec::PcmS16le, 0.5, 440.0, &pcm));
    struct Case {
        const char* name;
        AudioCodec second;
        bool stopFirst;
        bool startAgain;
        int tracks;
    } cases[] = {
        {"the same stream again", AudioCodec::Aac, false, false, 1},
        {"another stream", AudioCodec::PcmS16le, false, false, 2},
        {"the same stream after Stop", AudioCodec::Aac, true, false, 2},
        {"started and opened again after Stop", AudioCodec::Aac, true, true, 2},
    };
    const uint64_t secondAt = T0 + 500000;
    for (const Case& c : cases) {
        ZDAudioSection audio;
        Place(audio);
        audio.SetTrackId(5);
        ASSERT_TRUE(audio.Start(T0));
        ASSERT_TRUE(audio.Open(FmtpFor(AudioCodec::Aac, aac).c_str(), RtpmapFor(AudioCodec::Aac).c_str()));
        const std::string firstPath = ZDBaseSectionTestAccess::Path(audio);
        for (int i = 0; i < 4; i++) {
            Buffer packet(NewBuffer(MakeRtpPacket(1000 + 1024 * i, (uint16_t)i, aac.packets[(size_t)i])));
            ASSERT_EQ(audio.WritePacket(packet.get(), T0 + 23220 * (uint64_t)i), 1) << c.name;
        }
        if (c.stopFirst)
            audio.Stop(T0 + 100000);
        if (c.startAgain) {
            ASSERT_TRUE(audio.Start(secondAt - 1000));
        }
        const EncodedStream& tone = c.second == AudioCodec::Aac ? aac : pcm;
        const uint32_t step = c.second == AudioCodec::Aac ? 1024 : 352;
        ASSERT_TRUE(audio.Open(FmtpFor(c.second, tone).c_str(), RtpmapFor(c.second).c_str())) << c.name;
        for (int i = 0; i < 4; i++) {
            Buffer packet(NewBuffer(MakeRtpPacket(1000 + step * (4 + i), (uint16_t)(4 + i), tone.packets[(size_t)i])));
            ASSERT_EQ(audio.WritePacket(packet.get(), secondAt + 23220 * (uint64_t)i), 1) << c.name;
        }
        audio.Stop(secondAt + 100000);
        const std::string secondPath = ZDBaseSectionTestAccess::Path(audio);

        EncodedStream first, second;
        ASSERT_TRUE(ReadStreamPackets(Utf8(firstPath), false, &first)) << c.name;
        EXPECT_EQ(first.codec, "aac") << c.name;
        ASSERT_EQ(audio.GetTrackCount(), c.tracks) << c.name;
        CFRef<CFMutableArrayRef> tracks(audio.CopyDescriptions());
        ASSERT_EQ(CFArrayGetCount(tracks), c.tracks) << c.name;
        ZDPlistHelp t0, t1;
        t0.Attach((CFMutableDictionaryRef)CFArrayGetValueAtIndex(tracks, 0), 0);
        EXPECT_EQ(t0.GetString(TRACK_KEY_FILE), FileInBaseFolder(firstPath)) << c.name;
        EXPECT_EQ(t0.GetLongLong(TRACK_KEY_TRACKID), 5) << c.name;
        EXPECT_EQ(t0.GetULongLong(TRACK_KEY_START), T0) << c.name;
        EXPECT_EQ(t0.GetULongLong(TRACK_KEY_FORMAT), (unsigned long long)AUDIO_FORMAT_AAC) << c.name;
        if (c.tracks == 1) {
            EXPECT_EQ(secondPath, firstPath) << c.name;
            EXPECT_EQ(first.packets.size(), 8u) << c.name;  // on in the same file
            EXPECT_EQ(t0.GetULongLong(TRACK_KEY_END), secondAt + 3 * 23220) << c.name;
            t0.Clear();
            continue;
        }
        EXPECT_NE(secondPath, firstPath) << c.name;
        EXPECT_EQ(first.packets.size(), 4u) << c.name;  // kept whole
        EXPECT_EQ(first.packets[3], aac.packets[3]) << c.name;
        ASSERT_TRUE(ReadStreamPackets(Utf8(secondPath), false, &second)) << c.name;
        // Every payload unchanged (the PCM reader may join packets).
        auto joined = [](const std::vector<std::vector<uint8_t>>& packets, size_t count) {
            std::vector<uint8_t> all;
            for (size_t i = 0; i < count && i < packets.size(); i++)
                all.insert(all.end(), packets[i].begin(), packets[i].end());
            return all;
        };
        EXPECT_EQ(joined(second.packets, second.packets.size()), joined(tone.packets, 4)) << c.name;
        EXPECT_EQ(t0.GetULongLong(TRACK_KEY_END), secondAt) << c.name;
        t1.Attach((CFMutableDictionaryRef)CFArrayGetValueAtIndex(tracks, 1), 0);
        EXPECT_EQ(t1.GetString(TRACK_KEY_FILE), FileInBaseFolder(secondPath)) << c.name;
        EXPECT_EQ(t1.GetLongLong(TRACK_KEY_TRACKID), 6) << c.name;
        EXPECT_EQ(t1.GetULongLong(TRACK_KEY_START), secondAt) << c.name;
        EXPECT_EQ(t1.GetULongLong(TRACK_KEY_END), secondAt + 3 * 23220) << c.name;
        EXPECT_EQ(t1.GetULongLong(TRACK_KEY_FORMAT),
                  (unsigned long long)(c.second == AudioCodec::Aac ? AUDIO_FORMAT_AAC : AUDIO_FORMAT_LPCM))
            << c.name;
        EXPECT_EQ(t1.GetULongLong(TRACK_KEY_CHANNELS), 2u) << c.name;
        Description newest(audio.CopyDescription());
        EXPECT_EQ(newest.Text(TRACK_KEY_FILE), FileInBaseFolder(secondPath)) << c.name;
        t0.Clear();
        t1.Clear();
    }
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
    size_t audioWritten = 0;
    for (int i = 0; i < 400; i++) {
        std::vector<uint8_t> header = bytes(next() % 80);
        if (header.size() > 4)
            header[4] = (uint8_t)(next() % 10 == 0 ? 1 : next() % 3 == 0 ? 2 : 0);
        // Real access units now and then, so the writer gets work after an IDR.
        std::vector<uint8_t> data = next() % 4 == 0 ? stream.packets[next() % 60] : bytes(next() % 200);
        Buffer h(NewBuffer(header)), d(NewBuffer(data));
        // 1 only for what a writer took.
        const int taken = video.WriteFrame(d.get(), h.get(), next() % 2000, next() % 2000, T0 + next());
        EXPECT_TRUE(taken == 0 || (taken == 1 && ZDVideoSectionTestAccess::HasWriter(video)));
        Buffer packet(NewBuffer(bytes(next() % 40)));
        // Random timestamps: a packet with a payload is written unless it
        // lies before the newest one, which is then reported.
        int written = audio.WritePacket(packet.get(), T0 + next());
        EXPECT_TRUE(written == 0 || (written == 1 && packet->GetLength() > 12));
        audioWritten += written == 1;
    }
    EXPECT_GT(audioWritten, 0u);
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
    packet.SetData(nullptr, 5);  // refused: the old view stays
    EXPECT_EQ(packet.GetLength(), 12u);
    AirTunesPacket shortPacket(bytes, 7);
    EXPECT_EQ(shortPacket.GetRtpTimestamp(), 0u);
    packet.Clear();
    EXPECT_EQ(packet.GetBytes(), nullptr);
    EXPECT_EQ(packet.GetRtpTimestamp(), 0u);
}

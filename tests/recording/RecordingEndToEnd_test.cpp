// The recording road end to end: an owner feeds an audio stream (RTP packets
// of our AAC encoder), a mirroring-video stream (access units of fixtures
// with made mirroring headers, one orientation change) and a black stretch
// into sections, writes their descriptions as a project's Info.plist, and
// the converter engine exports that project into a movie whose timeline
// matches what was fed. And an hour of audio packets through one section.
#include <gtest/gtest.h>

#include <memory>

#include "core/CFRef.h"
#include "core/TextConvert.h"
#include "core/TrackKeys.h"
#include "core/ZDBaseBuffer.h"
#include "core/ZDDictionary.h"
#include "core/ZDPlistHelp.h"
#include "core/ZDPropertyList.h"
#include "tests/support/NotifyWindowRecorder.h"
#include "media/MirrorHeader.h"
#include "media/ZDAudioSection.h"
#include "media/ZDBlackSection.h"
#include "media/ZDVideoSection.h"
#include "tests/support/StreamTestMedia.h"
#include "services/Localization.h"
#include "tests/mediafixtures/MediaReadback.h"
#include "tests/recording/RecordingTestSupport.h"
#include "tests/support/TestFiles.h"

using namespace mediafixtures;
using recordingtest::Buffer;
using recordingtest::kExportWaitMs;

namespace {

const uint64_t T0 = 8000000000ull;  // the owner's clock when the recording starts

uint64_t At(double seconds) { return recordingtest::OwnerTime(T0, seconds); }

// The recorder's side: it places the sections in the project folder, feeds
// them and gathers their descriptions.
class TestRecorder {
public:
    explicit TestRecorder(const std::string& projectFolder) : folder(projectFolder) {}

    void Place(ZDBaseSection& section, int64_t trackid) {
        section.SetNewFileDirectory(folder);
        section.SetBaseFolder(folder);
        section.SetTrackId(trackid);
    }

    // One stretch of the mirroring stream: a codec packet, then the access units at
    // 30 per second from streamSeconds on.
    void FeedVideo(ZDVideoSection& section, const EncodedStream& stream, uint8_t orientation, double streamSeconds) {
        VideoSectionOwnerLink link;
        link.codecPending = 1;
        section.SetOwnerLink(&link);
        Buffer record(NewBuffer(stream.extradata));
        Buffer codec(NewBuffer(MakeMirrorHeader(MIRROR_KIND_CODEC, orientation, streamSeconds, (float)stream.width,
                                                (float)stream.height)));
        section.WriteFrame(record.get(), codec.get(), 0, 0, At(streamSeconds));
        for (size_t i = 0; i < stream.packets.size(); i++) {
            double seconds = streamSeconds + (double)i / 30;
            Buffer unit(NewBuffer(stream.packets[i]));
            Buffer header(NewBuffer(MakeMirrorHeader(MIRROR_KIND_VIDEO, orientation, seconds)));
            section.WriteFrame(unit.get(), header.get(), (uint32_t)stream.width, (uint32_t)stream.height, At(seconds));
        }
        section.SetOwnerLink(nullptr);
    }

    // The tone's packets as RTP packets; the timestamps wrap on the way.
    void FeedAudio(ZDAudioSection& section, const EncodedStream& tone) {
        uint32_t rtp = 0xFFFF0000u;
        for (size_t i = 0; i < tone.packets.size(); i++, rtp += 1024) {
            Buffer packet(NewBuffer(MakeRtpPacket(rtp, (uint16_t)i, tone.packets[i])));
            section.WritePacket(packet.get(), At((double)i * 1024 / 44100));
        }
    }

    void Collect(CFMutableDictionaryRef description) { descriptions.emplace_back(description); }

    std::string folder;
    std::vector<CFRef<CFMutableDictionaryRef>> descriptions;
};

}  // namespace

TEST(RecordingEndToEnd, ARecordedStreamExportsAsWhatWasFed) {
    SetLanguage("en");
    ProjectFolders folders(L"lumo-recording");
    testfiles::ScratchFolder media(L"lumo-recording-media");

    // The streams: red then green, upright; blue with a yellow top-left
    // quarter, sent turned (orientation 4); a 5-second 440 Hz tone.
    VideoFixture upright;
    upright.spans = {{1.0, kRed}, {1.0, kGreen}};
    VideoFixture turned;
    turned.spans = {{1.5, kBlue}};
    turned.markTopLeft = true;
    turned.markColour = kYellow;
    EncodedStream first, second, tone;
    ASSERT_TRUE(MakeVideoMov(media.Utf8(L"upright.mov"), upright));
    ASSERT_TRUE(MakeVideoMov(media.Utf8(L"turned.mov"), turned));
    ASSERT_TRUE(ReadStreamPackets(media.Utf8(L"upright.mov"), true, &first));
    ASSERT_TRUE(ReadStreamPackets(media.Utf8(L"turned.mov"), true, &second));
    ASSERT_TRUE(EncodeTone(media.Utf8(L"tone.m4a"), AudioCodec::Aac, 5.0, 440.0, &tone));

    TestRecorder recorder(folders.project);
    ZDAudioSection audio;
    ZDVideoSection upTo2s, from3_5s;
    ZDBlackSection black;
    recorder.Place(audio, 4);
    recorder.Place(upTo2s, 1);
    recorder.Place(black, 2);
    recorder.Place(from3_5s, 3);

    ASSERT_TRUE(audio.Start(At(0)));
    ASSERT_TRUE(audio.Open(FmtpFor(AudioCodec::Aac, tone).c_str(), RtpmapFor(AudioCodec::Aac).c_str()));
    recorder.FeedAudio(audio, tone);
    EXPECT_TRUE(audio.Stop(At(5.0)));

    upTo2s.Start(At(0));
    recorder.FeedVideo(upTo2s, first, 0, 0.0);
    EXPECT_TRUE(upTo2s.Stop(At(2.0)));

    // No pictures from 2 s to 3.5 s.
    black.Start(At(2.0));
    black.SetSize(320, 240);
    black.WriteFrame(nullptr, nullptr, 0, 0, At(3.5));
    black.Stop(At(3.5));

    from3_5s.Start(At(3.5));
    recorder.FeedVideo(from3_5s, second, 4, 3.5);
    EXPECT_TRUE(from3_5s.Stop(At(5.0)));

    recorder.Collect(audio.CopyDescription());
    recorder.Collect(upTo2s.CopyDescription());
    recorder.Collect(black.CopyDescription());
    recorder.Collect(from3_5s.CopyDescription());
    ASSERT_TRUE(recordingtest::WriteInfoPlist(recorder.folder, recorder.descriptions));

    NotifyWindowRecorder window;
    TestController controller(&window);
    std::string movie = folders.output + "\\movie.mp4";
    ASSERT_TRUE(OpenForExport(controller, folders.project, 320, 240, false, movie));
    ASSERT_EQ(CFArrayGetCount(controller.Session()->VideoTracks()), 3);
    ASSERT_TRUE(controller.StartConvert());
    ASSERT_TRUE(controller.WaitForHook(1, kExportWaitMs));
    ASSERT_TRUE(controller.WaitForIdle(kExportWaitMs));

    const std::string path = AnsiToUtf8(movie.c_str());
    MediaInfo info = ProbeMedia(path);
    ASSERT_TRUE(info.opened);
    EXPECT_EQ(info.video.width, 320);
    EXPECT_EQ(info.video.height, 240);
    EXPECT_NEAR(info.video.seconds, 5.0, 0.25);
    EXPECT_NEAR(info.audio.seconds, 5.0, 0.25);

    std::vector<Picture> pictures;
    ASSERT_TRUE(PicturesAt(path, {0.5, 1.5, 2.5, 3.2, 4.2}, &pictures));
    EXPECT_LT(ColourDistance(pictures[0].Centre(), kRed), 40);
    EXPECT_LT(ColourDistance(pictures[1].Centre(), kGreen), 40);
    EXPECT_LT(ColourDistance(pictures[2].Centre(), kBlack), 40);  // the black stretch
    EXPECT_LT(ColourDistance(pictures[3].Centre(), kBlack), 40);
    // The turned stretch stands upright, 240x320 fitted as 180x240 at x 70:
    // its marked top-left quarter is now the top-right one.
    const Picture& p = pictures[4];
    EXPECT_LT(ColourDistance(p.Mean(190, 30, 240, 90), kYellow), 60);
    EXPECT_LT(ColourDistance(p.Mean(90, 30, 140, 90), kBlue), 60);
    EXPECT_LT(ColourDistance(p.Mean(190, 150, 240, 210), kBlue), 60);

    for (double from : {0.5, 2.5, 4.0}) {
        std::vector<std::vector<float>> channels;
        int rate = 0;
        ASSERT_TRUE(AudioAt(path, from, 0.5, &channels, &rate)) << from;
        ASSERT_FALSE(channels.empty());
        EXPECT_GT(ToneLevel(channels[0], rate, 440.0), 0.2) << from;
    }
}

// An hour of AirTunes packets: the last one is written within a millisecond
// of its true time, however the timestamps wrap.
TEST(RecordingEndToEnd, AnHourOfAudioDoesNotDrift) {
    testfiles::ScratchFolder scratch(L"lumo-recording-hour");
    EncodedStream tone;
    ASSERT_TRUE(EncodeTone(scratch.Utf8(L"tone.m4a"), AudioCodec::Aac, 1.0, 440.0, &tone));
    ZDAudioSection audio;
    audio.SetNewFileDirectory(scratch.Ansi());
    ASSERT_TRUE(audio.Start(T0));
    ASSERT_TRUE(audio.Open(FmtpFor(AudioCodec::Aac, tone).c_str(), RtpmapFor(AudioCodec::Aac).c_str()));
    const int packets = 3600 * 44100 / 1024;
    uint32_t rtp = 0x80000000u;
    for (int i = 0; i < packets; i++, rtp += 1024) {
        Buffer packet(NewBuffer(MakeRtpPacket(rtp, (uint16_t)i, tone.packets[(size_t)i % tone.packets.size()])));
        ASSERT_EQ(audio.WritePacket(packet.get(), T0 + (uint64_t)i * 23220), 1);
    }
    audio.Stop(0);
    // Without a base folder the track's "file" is the file's whole path.
    CFRef<CFMutableDictionaryRef> track(audio.CopyDescription());
    ZDPlistHelp help;
    help.Attach(track.get(), 0);
    EncodedStream saved;
    ASSERT_TRUE(ReadStreamPackets(help.GetString(TRACK_KEY_FILE), false, &saved));
    ASSERT_EQ(saved.pts.size(), (size_t)packets);
    double lastUs = (double)saved.pts.back() * 1000000 / saved.timeBaseDen;
    double trueUs = (double)(packets - 1) * 1024 * 1000000 / 44100;
    EXPECT_NEAR(lastUs, trueUs, 1000.0);
}

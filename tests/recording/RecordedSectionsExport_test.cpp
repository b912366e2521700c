// Recorded sections exported: a video section whose stream changes format
// while it runs, one whose first IDR picture arrives a second after Start,
// one whose sender's clock steps ahead and back, and one whose receiver
// stalls at the start are fed real access units with made mirroring headers
// beside an audio section; their tracks become a project's Info.plist, the
// engine exports it with the real encoder, and the movie shows every
// recorded picture at the time it was recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/CFRef.h"
#include "core/TextConvert.h"
#include "core/ZDBaseBuffer.h"
#include "core/ZDDictionary.h"
#include "core/ZDPlistHelp.h"
#include "core/ZDPropertyList.h"
#include "tests/support/NotifyWindowRecorder.h"
#include "media/MirrorHeader.h"
#include "media/ZDAudioSection.h"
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

const uint64_t T0 = 6000000000ull;  // the owner's clock when the recording starts

uint64_t At(double seconds) { return recordingtest::OwnerTime(T0, seconds); }

// The owner's side: places sections in the project folder, feeds them,
// numbers and gathers their tracks, writes Info.plist and exports it.
class Recording {
public:
    explicit Recording(const wchar_t* name) : folders(name), media((std::wstring(name) + L"-media").c_str()) {}

    void Place(ZDBaseSection& section) {
        section.SetNewFileDirectory(folders.project);
        section.SetBaseFolder(folders.project);
    }

    // An H.264 stream of the spans, 30 access units per second.
    EncodedStream Video(const wchar_t* name, int width, int height, std::vector<ColourSpan> spans) {
        VideoFixture fx;
        fx.width = width;
        fx.height = height;
        fx.spans = std::move(spans);
        EncodedStream stream;
        EXPECT_TRUE(MakeVideoMov(media.Utf8(name), fx));
        EXPECT_TRUE(ReadStreamPackets(media.Utf8(name), true, &stream));
        return stream;
    }

    void FeedCodec(ZDVideoSection& section, const EncodedStream& stream, double seconds) {
        Buffer record(NewBuffer(stream.extradata));
        Buffer header(
            NewBuffer(MakeMirrorHeader(MIRROR_KIND_CODEC, 0, seconds, (float)stream.width, (float)stream.height)));
        section.WriteFrame(record.get(), header.get(), 0, 0, At(seconds));
    }

    // Access units [from, to) of the stream; unit i at streamStart + i / 30 s
    // on the owner's clock, and on the stream's clock too unless senderStep
    // moves that by the seconds it gives for the owner's time.
    void FeedUnits(ZDVideoSection& section, const EncodedStream& stream, size_t from, size_t to, double streamStart,
                   double (*senderStep)(double) = nullptr) {
        for (size_t i = from; i < to && i < stream.packets.size(); i++) {
            const double seconds = streamStart + (double)i / 30;
            Buffer unit(NewBuffer(stream.packets[i]));
            Buffer header(
                NewBuffer(MakeMirrorHeader(MIRROR_KIND_VIDEO, 0, seconds + (senderStep ? senderStep(seconds) : 0))));
            section.WriteFrame(unit.get(), header.get(), (uint32_t)stream.width, (uint32_t)stream.height, At(seconds));
        }
    }

    // A 440 Hz tone of the given length from Start, as RTP packets, their
    // timestamps moved as FeedUnits moves the header's clock.
    void RecordTone(ZDAudioSection& audio, double seconds, double (*senderStep)(double) = nullptr) {
        EncodedStream tone;
        ASSERT_TRUE(EncodeTone(media.Utf8(L"tone.m4a"), AudioCodec::Aac, seconds, 440.0, &tone));
        Place(audio);
        ASSERT_TRUE(audio.Start(At(0)));
        ASSERT_TRUE(audio.Open(FmtpFor(AudioCodec::Aac, tone).c_str(), RtpmapFor(AudioCodec::Aac).c_str()));
        for (size_t i = 0; i < tone.packets.size(); i++) {
            const double at = (double)i * 1024 / 44100;
            const uint32_t stepped = (uint32_t)(int64_t)((senderStep ? senderStep(at) : 0) * 44100);
            Buffer packet(NewBuffer(MakeRtpPacket(5000 + 1024 * (uint32_t)i + stepped, (uint16_t)i, tone.packets[i])));
            ASSERT_EQ(audio.WritePacket(packet.get(), At(at)), 1) << i;
        }
        audio.Stop(At(seconds));
    }

    // Every track of the section, numbered on from the owner's counter.
    void Collect(ZDBaseSection& section) {
        section.SetTrackId(nextTrackId);
        nextTrackId += section.GetTrackCount();
        CFRef<CFMutableArrayRef> tracks(section.CopyDescriptions());
        for (CFIndex i = 0; i < CFArrayGetCount(tracks); i++)
            descriptions.push_back(
                CFRef<CFMutableDictionaryRef>::Retain((CFMutableDictionaryRef)CFArrayGetValueAtIndex(tracks, i)));
    }

    // Exports the project at 320 x 240; the movie's UTF-8 path, empty when
    // the export did not run.
    std::string Export() {
        if (!recordingtest::WriteInfoPlist(folders.project, descriptions))
            return std::string();
        NotifyWindowRecorder window;
        TestController controller(&window);
        const std::string movie = folders.output + "\\movie.mp4";
        if (!OpenForExport(controller, folders.project, 320, 240, false, movie) ||
            !controller.ExportToTheEnd(kExportWaitMs))
            return std::string();
        return AnsiToUtf8(movie.c_str());
    }

    ProjectFolders folders;
    testfiles::ScratchFolder media;
    int64_t nextTrackId = 1;
    std::vector<CFRef<CFMutableDictionaryRef>> descriptions;
};

// The colour the movie's picture shows `at` seconds into it.
struct Expected {
    double at;
    Rgb colour;
};

void ExpectPictures(const std::string& movie, const std::vector<Expected>& expected) {
    std::vector<double> times;
    for (const Expected& e : expected)
        times.push_back(e.at);
    std::vector<Picture> pictures;
    ASSERT_TRUE(PicturesAt(movie, times, &pictures));
    for (size_t i = 0; i < expected.size(); i++)
        EXPECT_LT(ColourDistance(pictures[i].Centre(), expected[i].colour), 40) << "at " << expected[i].at << " s";
}

// Every picture of the movie: `count` of them, picture i at i / 30 s within
// half a frame and in colours[i / perColour].
void ExpectEveryPictureAtItsTime(const std::string& movie, size_t count, const std::vector<Rgb>& colours,
                                 size_t perColour) {
    std::vector<ShownPicture> pictures;
    ASSERT_TRUE(EveryPicture(movie, &pictures));
    ASSERT_EQ(pictures.size(), count);
    for (size_t i = 0; i < pictures.size(); i++) {
        EXPECT_NEAR(pictures[i].seconds, (double)i / 30, 0.5 / 30) << i;
        EXPECT_LT(ColourDistance(pictures[i].centre, colours[i / perColour]), 40) << i;
    }
}

// The movie's sound from `from` for `length` seconds plays the 440 Hz tone,
// or (tone false) does not.
void ExpectTone(const std::string& movie, double from, double length, bool tone) {
    std::vector<std::vector<float>> channels;
    int rate = 0;
    ASSERT_TRUE(AudioAt(movie, from, length, &channels, &rate)) << from;
    ASSERT_FALSE(channels.empty());
    if (tone)
        EXPECT_GT(ToneLevel(channels[0], rate, 440.0), 0.2) << "at " << from << " s";
    else
        EXPECT_LT(ToneLevel(channels[0], rate, 440.0), 0.02) << "at " << from << " s";
}

}  // namespace

// The stream changes format at 2 s (another picture size and parameter
// sets): the section's two files are two tracks, each at its own time.
TEST(RecordedSectionsExport, AChangedFormatKeepsBothFilesAtTheirTimes) {
    SetLanguage("en");
    Recording recording(L"lumo-rec-format");
    EncodedStream first = recording.Video(L"first.mov", 320, 240, {{1.0, kRed}, {1.0, kGreen}});
    EncodedStream second = recording.Video(L"second.mov", 160, 120, {{1.0, kBlue}, {1.0, kYellow}});
    ASSERT_EQ(first.packets.size(), 60u);
    ASSERT_EQ(second.packets.size(), 60u);

    ZDAudioSection audio;
    recording.RecordTone(audio, 4.0);
    ZDVideoSection video;
    recording.Place(video);
    ASSERT_TRUE(video.Start(At(0)));
    recording.FeedCodec(video, first, 0.0);
    recording.FeedUnits(video, first, 0, 60, 0.0);
    recording.FeedCodec(video, second, 2.0);
    recording.FeedUnits(video, second, 0, 60, 2.0);
    ASSERT_TRUE(video.Stop(At(4.0)));
    ASSERT_EQ(video.GetTrackCount(), 2);
    recording.Collect(audio);
    recording.Collect(video);

    const std::string movie = recording.Export();
    ASSERT_FALSE(movie.empty());
    MediaInfo info = ProbeMedia(movie);
    ASSERT_TRUE(info.opened);
    EXPECT_NEAR(info.video.seconds, 4.0, 0.2);
    ExpectPictures(movie, {{0.5, kRed}, {1.5, kGreen}, {2.1, kBlue}, {2.5, kBlue}, {3.5, kYellow}, {3.9, kYellow}});
}

// Video waits for an IDR picture, so the file begins a second after Start:
// the movie shows black until then and the picture from its true time on,
// within one frame.
TEST(RecordedSectionsExport, APictureAfterALateIdrAppearsAtItsTime) {
    SetLanguage("en");
    Recording recording(L"lumo-rec-late");
    EncodedStream stream = recording.Video(L"late.mov", 320, 240, {{1.0, kRed}, {1.0, kBlue}});
    ASSERT_EQ(stream.packets.size(), 60u);

    ZDAudioSection audio;
    recording.RecordTone(audio, 2.0);
    ZDVideoSection video;
    recording.Place(video);
    ASSERT_TRUE(video.Start(At(0)));
    recording.FeedCodec(video, stream, 0.0);
    recording.FeedUnits(video, stream, 1, 60, 0.0);  // the first key frame is the blue one at 1 s
    ASSERT_TRUE(video.Stop(At(2.0)));
    recording.Collect(audio);
    recording.Collect(video);

    const std::string movie = recording.Export();
    ASSERT_FALSE(movie.empty());
    ExpectPictures(movie, {{0.5, kBlack}, {1.0 - 2.0 / 30, kBlack}, {1.0 + 1.0 / 30, kBlue}, {1.9, kBlue}});
}

// The newest picture of a section is shown for one frame like every other:
// 120 pictures recorded are 120 pictures in the movie, the last one at its
// time.
TEST(RecordedSectionsExport, TheLastRecordedPictureIsInTheMovie) {
    SetLanguage("en");
    Recording recording(L"lumo-rec-last");
    EncodedStream stream = recording.Video(L"last.mov", 320, 240, {{2.0, kRed}, {2.0, kBlue}});
    ASSERT_EQ(stream.packets.size(), 120u);

    ZDVideoSection video;
    recording.Place(video);
    ASSERT_TRUE(video.Start(At(0)));
    recording.FeedCodec(video, stream, 0.0);
    recording.FeedUnits(video, stream, 0, 120, 0.0);
    ASSERT_TRUE(video.Stop(At(4.0)));
    recording.Collect(video);

    const std::string movie = recording.Export();
    ASSERT_FALSE(movie.empty());
    MediaInfo info = ProbeMedia(movie);
    ASSERT_TRUE(info.opened);
    EXPECT_EQ(info.video.frames, 120);
    ExpectPictures(movie, {{0.1, kRed}, {1.9, kRed}, {2.1, kBlue}, {119.0 / 30 + 0.01, kBlue}});
}

// The sender's clock steps while it records, as a phone's does when it
// corrects its time: ten seconds ahead at 1.5 s (on a plain picture) and five
// back at 3 s (on a key frame), or half a second back at 1 s (onto a key
// frame), its RTP clock alike. Every recorded picture is in the movie at the
// time it was recorded, and the sound plays on both sides of the steps.
TEST(RecordedSectionsExport, SenderClockStepsKeepEveryPictureAtItsPlace) {
    SetLanguage("en");
    struct Case {
        const wchar_t* folder;
        double (*senderStep)(double);
    } cases[] = {
        {L"lumo-rec-steps", [](double seconds) { return seconds >= 3.0   ? 5.0
                                                        : seconds >= 1.5 ? 10.0
                                                                         : 0.0; }},
        {L"lumo-rec-step-back", [](double seconds) { return seconds >= 1.0 ? -0.5 : 0.0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testfiles::Narrow(c.folder));
        Recording recording(c.folder);
        const Rgb colours[] = {kRed, kGreen, kBlue, kYellow};
        EncodedStream stream = recording.Video(
            L"steps.mov", 320, 240, {{1.0, colours[0]}, {1.0, colours[1]}, {1.0, colours[2]}, {1.0, colours[3]}});
        ASSERT_EQ(stream.packets.size(), 120u);

        ZDAudioSection audio;
        ASSERT_NO_FATAL_FAILURE(recording.RecordTone(audio, 4.0, c.senderStep));
        ZDVideoSection video;
        recording.Place(video);
        ASSERT_TRUE(video.Start(At(0)));
        recording.FeedCodec(video, stream, 0.0);
        recording.FeedUnits(video, stream, 0, 120, 0.0, c.senderStep);
        ASSERT_TRUE(video.Stop(At(4.0)));
        recording.Collect(audio);
        recording.Collect(video);

        const std::string movie = recording.Export();
        ASSERT_FALSE(movie.empty());
        ExpectEveryPictureAtItsTime(movie, 120, {colours, colours + 4}, 30);
        for (double from : {0.5, 2.0, 3.4})
            ExpectTone(movie, from, 0.5, true);
    }
}

// The receiver stalls for 2 s at the start of the recording, then drains its
// backlog of pictures and sound at twice the stream's rate until it has
// caught up at 4 s, as a receiver does after a slow start of its network
// link. The picture turns from red to blue at 3 s and the sound from silence
// to a tone with it: the movie shows and plays both there, every picture at
// the time it was recorded, not where its late receipt would put it.
TEST(RecordedSectionsExport, AStallAtTheStartKeepsPicturesAndSoundInSync) {
    SetLanguage("en");
    Recording recording(L"lumo-rec-start-stall");
    EncodedStream stream = recording.Video(L"stall.mov", 320, 240, {{3.0, kRed}, {3.0, kBlue}});
    ASSERT_EQ(stream.packets.size(), 180u);
    AudioFixture fx;
    fx.spans = {{3.0, 0.0}, {3.0, 440.0}};
    EncodedStream sound;
    ASSERT_TRUE(MakeAudioM4a(recording.media.Utf8(L"stall.m4a"), fx));
    ASSERT_TRUE(ReadStreamPackets(recording.media.Utf8(L"stall.m4a"), false, &sound));
    auto received = [](double capture) { return At(std::max(capture, 2.0 + capture / 2)); };

    ZDAudioSection audio;
    recording.Place(audio);
    ASSERT_TRUE(audio.Start(At(0)));
    ASSERT_TRUE(audio.Open(FmtpFor(AudioCodec::Aac, sound).c_str(), RtpmapFor(AudioCodec::Aac).c_str()));
    ZDVideoSection video;
    recording.Place(video);
    ASSERT_TRUE(video.Start(At(0)));
    Buffer record(NewBuffer(stream.extradata));
    Buffer codec(NewBuffer(MakeMirrorHeader(MIRROR_KIND_CODEC, 0, 0, (float)stream.width, (float)stream.height)));
    ASSERT_EQ(video.WriteFrame(record.get(), codec.get(), 0, 0, received(0)), 1);
    // Both streams in the order the receiver hands them over.
    size_t picture = 0, packet = 0;
    while (picture < stream.packets.size() || packet < sound.packets.size()) {
        const double pictureAt = (double)picture / 30, packetAt = (double)packet * 1024 / 44100;
        if (packet == sound.packets.size() || (picture < stream.packets.size() && pictureAt <= packetAt)) {
            Buffer unit(NewBuffer(stream.packets[picture]));
            Buffer header(NewBuffer(MakeMirrorHeader(MIRROR_KIND_VIDEO, 0, pictureAt)));
            ASSERT_EQ(video.WriteFrame(unit.get(), header.get(), 320, 240, received(pictureAt)), 1) << picture;
            picture++;
        } else {
            Buffer payload(
                NewBuffer(MakeRtpPacket(5000 + 1024 * (uint32_t)packet, (uint16_t)packet, sound.packets[packet])));
            ASSERT_EQ(audio.WritePacket(payload.get(), received(packetAt)), 1) << packet;
            packet++;
        }
    }
    ASSERT_TRUE(audio.Stop(At(6.0)));
    ASSERT_TRUE(video.Stop(At(6.0)));
    recording.Collect(audio);
    recording.Collect(video);

    const std::string movie = recording.Export();
    ASSERT_FALSE(movie.empty());
    ExpectEveryPictureAtItsTime(movie, 180, {kRed, kBlue}, 90);
    // The tone begins with the blue picture: silence up to shortly before
    // 3 s, the tone from shortly after it (the codec spreads the change over
    // a frame of 1024 samples).
    struct Heard {
        double from;
        bool tone;
    } heard[] = {{0.2, false}, {1.5, false}, {2.75, false}, {3.05, true}, {4.5, true}, {5.6, true}};
    for (const Heard& h : heard)
        ExpectTone(movie, h.from, 0.2, h.tone);
}

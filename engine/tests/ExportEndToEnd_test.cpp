// Real exports of recorded projects through the encoder library, watched
// through the messages the controller posts to a window.

#include "engine/ZDConvertController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <regex>

#include "core/TextConvert.h"
#include "engine/ConvertStatusText.h"
#include "engine/EncoderLibrary.h"
#include "engine/ExportResult.h"
#include "engine/tests/StdoutCapture.h"
#include "tests/support/BlockedOutput.h"
#include "tests/support/NotifyWindowRecorder.h"
#include "tests/support/SampleProjects.h"
#include "services/Localization.h"
#include "tests/mediafixtures/MediaFixtures.h"
#include "tests/mediafixtures/MediaReadback.h"
#include "tests/support/TextEncodings.h"

using namespace mediafixtures;
using sampleprojects::Track;

namespace {

const int kExportWaitMs = 180000;

bool EncoderAvailable() {
    IQZEnc2* encoder = CreateEncoder();
    if (!encoder)
        return false;
    DestroyEncoder(encoder);
    return true;
}

struct Scenario {
    const char* name;
    int width, height;
    bool microphone;
    int expectedChannels;
    double expectedSeconds;
};

struct ExportResult {
    std::vector<std::wstring> statuses;
    std::vector<long long> progress;
    size_t previews = 0;
    int finished = 0;
    int hooks = 0;
    DWORD hookThread = 0;
    std::string output;
};

// Runs one export of the project in folder and collects what the window saw.
void RunExport(const std::string& projectFolder, const std::string& outputFolder, const Scenario& s,
               ExportResult* result) {
    NotifyWindowRecorder recorder;
    TestController controller(&recorder);
    result->output = outputFolder + "\\movie.mp4";
    ASSERT_TRUE(OpenForExport(controller, projectFolder, (float)s.width, (float)s.height, s.microphone, result->output))
        << s.name;

    ASSERT_TRUE(controller.ExportToTheEnd(kExportWaitMs)) << s.name;
    result->statuses = recorder.Statuses();
    result->progress = recorder.Progress();
    result->previews = recorder.Previews().size();
    result->finished = recorder.Finished();
    result->hooks = controller.hookCount;
    result->hookThread = controller.hookThread;
}

void CheckMessages(const Scenario& s, const ExportResult& r) {
    EXPECT_EQ(r.finished, 1) << s.name;
    EXPECT_EQ(r.hooks, 1) << s.name;
    EXPECT_NE(r.hookThread, GetCurrentThreadId()) << s.name;
    ASSERT_GE(r.statuses.size(), 3u) << s.name;
    EXPECT_EQ(r.statuses.front(), L"Status: Create the \"movie.xml\" File") << s.name;
    EXPECT_EQ(r.statuses[1], L"Status: Create the \"movie.mp4\" File ...") << s.name;
    std::wregex progress(
        LR"(Status: Progress = \d+\.\d+% , Time = \d\d:\d\d:\d\d\.\d\d\d, Frames = \d{10}, OutSize = \d+\.\d+(KB|MB))");
    for (size_t i = 2; i + 1 < r.statuses.size(); i++)
        EXPECT_TRUE(std::regex_match(r.statuses[i], progress)) << s.name << ": " << WideToUtf8(r.statuses[i].c_str());
    int64_t size = OutputFileSize(r.output);
    std::wstring sizeText = AnsiToWide(FormatByteSize((uint64_t)size).c_str());
    EXPECT_EQ(r.statuses.back(), L"Status:Export Finished! , Progress = 100.0% , OutSize = " + sizeText) << s.name;
    ASSERT_FALSE(r.progress.empty()) << s.name;
    EXPECT_EQ(r.progress.back(), 100) << s.name;
    EXPECT_GE(r.previews, 1u) << s.name;
}

void CheckMovie(const Scenario& s, const ExportResult& r) {
    MediaInfo info = ProbeMedia(AnsiToUtf8(r.output.c_str()));
    ASSERT_TRUE(info.opened) << s.name;
    EXPECT_EQ(info.video.codec, "h264") << s.name;
    EXPECT_EQ(info.video.width, s.width) << s.name;
    EXPECT_EQ(info.video.height, s.height) << s.name;
    EXPECT_NEAR(info.video.seconds, s.expectedSeconds, 0.2) << s.name;
    EXPECT_EQ(info.audio.codec, "aac") << s.name;
    EXPECT_EQ(info.audio.channels, s.expectedChannels) << s.name;
    EXPECT_NEAR(info.audio.seconds, s.expectedSeconds, 0.2) << s.name;
}

// The level of the frequency in the first channel of the movie's sound from
// `at` for `length` seconds; -1 when it cannot be decoded.
double ToneIn(const ExportResult& r, double at, double length, double frequency) {
    std::vector<std::vector<float>> channels;
    int rate = 0;
    if (!AudioAt(AnsiToUtf8(r.output.c_str()), at, length, &channels, &rate) || channels.empty())
        return -1;
    return ToneLevel(channels[0], rate, frequency);
}

// What the lines of standard output of one kind ("damaged", "missing") tell
// after "<kind> <session>, this <callback>: ", in order.
std::vector<std::string> ToldLines(const std::string& text, const char* kind) {
    const std::regex line(std::string(kind) + " [0-9A-Fa-f]+, this [0-9A-Fa-f]+: (.*)\n");
    std::vector<std::string> told;
    std::smatch match;
    for (auto at = text.cbegin(); std::regex_search(at, text.cend(), match, line); at = match.suffix().first)
        told.push_back(match[1]);
    return told;
}

void CheckNoDescriptionLeft(const std::string& outputFolder) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((outputFolder + "\\*.xml").c_str(), &data);
    EXPECT_EQ(find, INVALID_HANDLE_VALUE) << (find != INVALID_HANDLE_VALUE ? data.cFileName : "");
    if (find != INVALID_HANDLE_VALUE)
        FindClose(find);
}

class ExportEndToEnd : public ::testing::Test, protected ProjectFolders {
protected:
    ExportEndToEnd() : ProjectFolders(L"lumo-e2e") {}
    void SetUp() override {
        if (!EncoderAvailable())
            GTEST_SKIP() << "the encoder library is not built";
        SetLanguage("en");
    }
    std::string Media(const char* name) { return sampleprojects::Media(project, name); }

    // A project of a red 320 x 240 video and a 440 Hz tone, both from 0 to seconds.
    bool WriteVideoAndTone(double seconds) {
        return MakeSolidVideoMov(Media("v1.mov"), 320, 240, seconds, kRed) &&
               MakeToneM4a(Media("a1.m4a"), AudioCodec::Aac, seconds, 440.0) &&
               WriteInfoPlist(project,
                              {Track("video", "v1.mov", 1, 0, seconds), Track("audio", "a1.m4a", 2, 0, seconds)});
    }

    // Exports the project as RunExport does; what it wrote on standard output.
    std::string ExportReadingStdout(const Scenario& s, ExportResult* r) {
        StdoutCapture capture(scratch.Wide(L"stdout.txt"));
        RunExport(project, output, s, r);
        return capture.Text();
    }

    // Exports the project and checks the messages, the movie and the folder.
    void ExportAndCheck(const Scenario& s, ExportResult* r) {
        RunExport(project, output, s, r);
        CheckMessages(s, *r);
        CheckMovie(s, *r);
        CheckNoDescriptionLeft(output);
    }
};

}  // namespace

TEST_F(ExportEndToEnd, WithoutMicrophone) {
    ASSERT_TRUE(WriteVideoAndTone(2.0));
    Scenario s = {"without microphone", 320, 240, false, 2, 2.0};
    ExportResult r;
    ExportAndCheck(s, &r);
    std::vector<Picture> pictures;
    ASSERT_TRUE(PicturesAt(AnsiToUtf8(r.output.c_str()), {1.0}, &pictures));
    EXPECT_LT(ColourDistance(pictures[0].Centre(), kRed), 40);
}

TEST_F(ExportEndToEnd, WithMicrophoneAtAnotherSize) {
    ASSERT_TRUE(MakeSolidVideoMov(Media("v1.mov"), 320, 240, 2.0, kGreen));
    ASSERT_TRUE(MakeToneM4a(Media("a1.m4a"), AudioCodec::Aac, 2.0, 440.0));
    ASSERT_TRUE(MakeMicrophoneM4a(Media("m1.m4a"), 2.0, 1000.0));
    TrackSpec mic = Track("microphone", "m1.m4a", 3, 0, 2);
    mic.channels = 1;
    ASSERT_TRUE(WriteInfoPlist(project, {Track("video", "v1.mov", 1, 0, 2), Track("audio", "a1.m4a", 2, 0, 2), mic}));
    // "ac" carries the microphone's channel count.
    Scenario s = {"with microphone", 640, 360, true, 1, 2.0};
    ExportResult r;
    ExportAndCheck(s, &r);
    EXPECT_GT(ToneIn(r, 0.5, 1.0, 1000.0), 0.02);  // the microphone is heard
}

TEST_F(ExportEndToEnd, GapAndRotatedPiece) {
    ASSERT_TRUE(MakeSolidVideoMov(Media("v1.mov"), 320, 240, 1.5, kRed));
    VideoFixture turned;
    turned.spans = {{1.5, kBlue}};
    turned.markTopLeft = true;
    turned.markColour = kYellow;
    ASSERT_TRUE(MakeVideoMov(Media("v2.mov"), turned));
    ASSERT_TRUE(MakeToneM4a(Media("a1.m4a"), AudioCodec::Aac, 4.5, 440.0));
    TrackSpec rotated = Track("video", "v2.mov", 2, 3.0, 4.5);
    rotated.playpage = 1;  // turned clockwise (transpose=1)
    ASSERT_TRUE(
        WriteInfoPlist(project, {Track("video", "v1.mov", 1, 0, 1.5), rotated, Track("audio", "a1.m4a", 3, 0, 4.5)}));
    Scenario s = {"gap and rotated piece", 320, 240, false, 2, 4.5};
    ExportResult r;
    ExportAndCheck(s, &r);

    std::vector<Picture> pictures;
    ASSERT_TRUE(PicturesAt(AnsiToUtf8(r.output.c_str()), {0.7, 2.2, 3.7}, &pictures));
    EXPECT_LT(ColourDistance(pictures[0].Centre(), kRed), 40);
    EXPECT_LT(ColourDistance(pictures[1].Centre(), kBlack), 40);  // the gap
    // The 320x240 piece turned clockwise is 240x320, fitted as 180x240 at x 70:
    // its marked top-left quarter is now the top-right one.
    const Picture& p = pictures[2];
    EXPECT_LT(ColourDistance(p.Mean(190, 30, 240, 90), kYellow), 60);
    EXPECT_LT(ColourDistance(p.Mean(90, 30, 140, 90), kBlue), 60);
    EXPECT_LT(ColourDistance(p.Mean(190, 150, 240, 210), kBlue), 60);
}

// A section whose file is there but cannot be read (cut short, as a failed
// copy or a full disk leaves it), or whose pictures do not decode, is told on
// standard output, once, with its file and FFmpeg's text; a missing section,
// whose place the gap media take, is told once too. The export goes on as
// before: the sections are black and the window sees the export finish as
// any other.
TEST_F(ExportEndToEnd, DamagedSectionsAreToldAndTheExportFinishes) {
    ASSERT_TRUE(MakeSolidVideoMov(Media("v1.mov"), 320, 240, 1.0, kRed));
    ASSERT_TRUE(MakeSolidVideoMov(Media("whole.mov"), 320, 240, 1.0, kBlue));
    const int64_t whole = int64_t(testfiles::ReadFileBytes(Media("whole.mov")).size());
    ASSERT_TRUE(MakeTruncatedCopy(Media("whole.mov"), Media("v2.mov"), whole / 2));
    ASSERT_TRUE(MakeZeroedSamplesCopy(Media("whole.mov"), Media("v3.mov")));
    ASSERT_TRUE(MakeToneM4a(Media("a1.m4a"), AudioCodec::Aac, 4.0, 440.0));
    ASSERT_TRUE(WriteInfoPlist(project, {Track("video", "v1.mov", 1, 0, 1), Track("video", "v2.mov", 2, 1, 2),
                                         Track("video", "v3.mov", 3, 2, 3), Track("video", "v4.mov", 4, 3, 4),
                                         Track("audio", "a1.m4a", 5, 0, 4)}));
    Scenario s = {"damaged sections", 320, 240, false, 2, 4.0};
    ExportResult r;
    const std::string text = ExportReadingStdout(s, &r);
    CheckMessages(s, r);
    CheckMovie(s, r);
    const std::string invalid = ": Invalid data found when processing input";
    EXPECT_EQ(ToldLines(text, "damaged"),
              (std::vector<std::string>{project + "\\v2.mov" + invalid, project + "\\v3.mov" + invalid}))
        << text;
    EXPECT_EQ(ToldLines(text, "missing"), std::vector<std::string>{project + "\\v4.mov"}) << text;
    std::vector<Picture> pictures;
    ASSERT_TRUE(PicturesAt(AnsiToUtf8(r.output.c_str()), {0.5, 1.5, 2.5, 3.5}, &pictures));
    EXPECT_LT(ColourDistance(pictures[0].Centre(), kRed), 40);
    for (size_t i = 1; i < pictures.size(); i++)
        EXPECT_LT(ColourDistance(pictures[i].Centre(), kBlack), 40) << i;
}

// A sound section and the microphone whose files are missing are told once
// each, the microphone's only when it is merged in; the export finishes with
// them silent, the section after the missing one heard at its time.
TEST_F(ExportEndToEnd, MissingSoundAndMicrophoneAreTold) {
    ASSERT_TRUE(MakeSolidVideoMov(Media("v1.mov"), 320, 240, 3.0, kRed));
    ASSERT_TRUE(MakeToneM4a(Media("a1.m4a"), AudioCodec::Aac, 1.0, 440.0));
    ASSERT_TRUE(MakeToneM4a(Media("a3.m4a"), AudioCodec::Aac, 1.0, 440.0));
    TrackSpec mic = Track("microphone", "m1.m4a", 5, 0, 3);
    mic.channels = 1;
    ASSERT_TRUE(WriteInfoPlist(project, {Track("video", "v1.mov", 1, 0, 3), Track("audio", "a1.m4a", 2, 0, 1),
                                         Track("audio", "a2.m4a", 3, 1, 2), Track("audio", "a3.m4a", 4, 2, 3), mic}));
    for (bool microphone : {true, false}) {
        Scenario s = {microphone ? "missing with microphone" : "missing without microphone",
                      320,
                      240,
                      microphone,
                      microphone ? 1 : 2,
                      3.0};
        ExportResult r;
        const std::string text = ExportReadingStdout(s, &r);
        CheckMessages(s, r);
        CheckMovie(s, r);
        std::vector<std::string> expected = {project + "\\a2.m4a"};
        if (microphone)
            expected.push_back(project + "\\m1.m4a");
        EXPECT_EQ(ToldLines(text, "missing"), expected) << s.name << "\n" << text;
        EXPECT_TRUE(ToldLines(text, "damaged").empty()) << s.name << "\n" << text;
        const double missing = ToneIn(r, 1.2, 0.6, 440.0), after = ToneIn(r, 2.2, 0.6, 440.0);
        EXPECT_TRUE(missing >= 0 && missing < 0.002) << s.name << ": " << missing;  // the missing section
        EXPECT_GT(after, 0.02) << s.name;                                           // the one after it, on time
    }
}

// A stretch inside a section's audio file damaged (its media data zeroed
// from about 3.1 to 6.9 s, the sample table intact, as a bad disk leaves it):
// the section is told once, with its file and the decoder's text; the
// damaged stretch is silent and the rest of the section plays at its time,
// in step with the microphone; the window sees the export finish as any
// other.
TEST_F(ExportEndToEnd, ADamagedStretchIsToldAndTheRestPlaysAtItsTime) {
    ASSERT_TRUE(MakeSolidVideoMov(Media("v1.mov"), 320, 240, 10.0, kRed));
    ASSERT_TRUE(MakeToneM4a(Media("whole.m4a"), AudioCodec::Aac, 10.0, 440.0));
    int64_t from = 0, to = 0;
    ASSERT_TRUE(MediaDataStretch(Media("whole.m4a"), false, 3.1, 6.9, &from, &to));
    ASSERT_TRUE(MakeZeroedStretchCopy(Media("whole.m4a"), Media("a1.m4a"), from, to));
    ASSERT_TRUE(MakeMicrophoneM4a(Media("m1.m4a"), 6.0, 1500.0));
    TrackSpec mic = Track("microphone", "m1.m4a", 3, 2, 8);
    mic.channels = 1;
    ASSERT_TRUE(WriteInfoPlist(project, {Track("video", "v1.mov", 1, 0, 10), Track("audio", "a1.m4a", 2, 0, 10), mic}));
    Scenario s = {"damaged stretch", 320, 240, true, 1, 10.0};
    ExportResult r;
    const std::string text = ExportReadingStdout(s, &r);
    CheckMessages(s, r);
    CheckMovie(s, r);
    EXPECT_EQ(ToldLines(text, "damaged"),
              (std::vector<std::string>{project + "\\a1.m4a: Invalid data found when processing input"}))
        << text;
    // What is heard from each second on, for a quarter second: the section's
    // tone, the microphone's, both or neither.
    const struct {
        double at;
        bool tone, microphone;
    } heard[] = {{1.0, true, false}, {2.5, true, true}, {4.0, false, true},
                 {6.5, false, true}, {7.5, true, true}, {9.0, true, false}};
    for (const auto& h : heard) {
        const double tone = ToneIn(r, h.at, 0.25, 440.0), microphone = ToneIn(r, h.at, 0.25, 1500.0);
        ASSERT_GE(tone, 0) << h.at;
        EXPECT_TRUE(h.tone ? tone > 0.1 : tone < 0.03) << "440 Hz at " << h.at << ": " << tone;
        EXPECT_TRUE(h.microphone ? microphone > 0.1 : microphone < 0.03) << "1500 Hz at " << h.at << ": " << microphone;
    }
}

// The export ended once, as a failure, and the window's last status says so;
// *statuses gets every status the window was sent.
static void ExpectFailedExport(const TestController& controller, NotifyWindowRecorder& recorder,
                               std::vector<std::wstring>* statuses) {
    EXPECT_EQ(controller.hookOutcome, CONVERT_OUTCOME_FAILED);
    EXPECT_EQ(controller.hookResult, EXPORT_RESULT_RUN_FAILED);
    EXPECT_EQ(recorder.Finished(), 1);
    *statuses = recorder.Statuses();
    ASSERT_FALSE(statuses->empty());
    EXPECT_EQ(statuses->back(), L"Status:Export Failed!");
}

// An output that cannot be written (its folder is a file): the export fails,
// the window is told so, and an earlier file of that name is not touched.
TEST_F(ExportEndToEnd, AnUnwritableOutputIsAFailure) {
    ASSERT_TRUE(WriteVideoAndTone(1.0));
    std::string blocker = output + "\\blocked";
    ASSERT_TRUE(testfiles::WriteFileBytes(blocker, "a file where the folder should be", CP_ACP));

    NotifyWindowRecorder recorder;
    TestController controller(&recorder);
    ASSERT_TRUE(OpenForExport(controller, project, 320, 240, false, blocker + "\\movie.mp4"));
    ASSERT_TRUE(controller.ExportToTheEnd(kExportWaitMs));

    std::vector<std::wstring> statuses;
    ExpectFailedExport(controller, recorder, &statuses);
    for (const std::wstring& status : statuses)
        EXPECT_EQ(status.find(L"Export Finished!"), std::wstring::npos);
    EXPECT_EQ(testfiles::ReadFileBytes(blocker, CP_ACP), "a file where the folder should be");
}

// What stands at the output path and cannot be replaced (a folder, a
// read-only file, a file another program holds open, sharing its deletion
// or not): the export fails before the movie is begun, so the window hears
// of the failure and of the end at once, and the path is left as it was.
TEST_F(ExportEndToEnd, AnOutputThatCannotBeReplacedFailsAtOnce) {
    ASSERT_TRUE(WriteVideoAndTone(1.0));
    for (const blockedoutput::Case& c : blockedoutput::kCases) {
        SCOPED_TRACE(c.what);
        std::string movie = output + "\\" + c.what + ".mp4";
        blockedoutput::BlockedOutput blocked(testfiles::Wide(movie, CP_ACP), c.blocker, "the earlier movie");
        ASSERT_TRUE(blocked.Ready());

        NotifyWindowRecorder recorder;
        TestController controller(&recorder);
        bool exported =
            OpenForExport(controller, project, 320, 240, false, movie) && controller.ExportToTheEnd(kExportWaitMs);
        blocked.Release();
        ASSERT_TRUE(exported);

        std::vector<std::wstring> statuses;
        ExpectFailedExport(controller, recorder, &statuses);
        // Nothing after the start: the movie was never begun, nothing was encoded.
        std::wstring begun = L"Status: Create the \"" + testfiles::Wide(std::string(c.what) + ".mp4") + L"\" File ...";
        for (const std::wstring& status : statuses) {
            EXPECT_NE(status, begun);
            EXPECT_EQ(status.find(L"Progress ="), std::wstring::npos) << WideToUtf8(status.c_str());
        }
        EXPECT_TRUE(recorder.Progress().empty());
        EXPECT_TRUE(recorder.Previews().empty());

        EXPECT_TRUE(blocked.Unchanged());
        CheckNoDescriptionLeft(output);
    }
}

// The output's folder renamed while the export runs: the movie cannot be put
// where it was asked for, so the export fails at its end, and leaves nothing
// in the folder where it now is but what was there: the earlier movie.
TEST_F(ExportEndToEnd, AFolderRenamedDuringTheExportKeepsOnlyTheEarlierMovie) {
    ASSERT_TRUE(sampleprojects::MakeLongProject(project, 6.0));
    const std::string folder = output + "\\Exports", moved = output + "\\Moved";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    ASSERT_TRUE(testfiles::WriteFileBytes(folder + "\\movie.mp4", "the earlier movie", CP_ACP));

    NotifyWindowRecorder recorder;
    TestController controller(&recorder);
    ASSERT_TRUE(OpenForExport(controller, project, 320, 240, false, folder + "\\movie.mp4"));
    ASSERT_TRUE(controller.StartConvert());
    // Once the movie is begun: its partial file and the description are there.
    const std::wstring begun = L"Status: Create the \"movie.mp4\" File ...";
    ASSERT_TRUE(recorder.WaitFor(
        [&] { return std::find(recorder.statuses.begin(), recorder.statuses.end(), begun) != recorder.statuses.end(); },
        kExportWaitMs));
    ASSERT_TRUE(MoveFileA(folder.c_str(), moved.c_str()));
    ASSERT_TRUE(controller.WaitForTheEnd(1, kExportWaitMs));

    EXPECT_EQ(controller.hookOutcome, CONVERT_OUTCOME_FAILED);
    EXPECT_EQ(recorder.Statuses().back(), L"Status:Export Failed!");
    EXPECT_FALSE(testfiles::PathExists(folder, CP_ACP));
    EXPECT_EQ(testfiles::ReadFileBytes(moved + "\\movie.mp4", CP_ACP), "the earlier movie");
    EXPECT_FALSE(testfiles::PathExists(moved + "\\movie.mp4.qzpart", CP_ACP));
    CheckNoDescriptionLeft(moved);
}

// A project named "Кино" whose Info.plist was saved as Windows Notepad's
// "Unicode" saves it (UTF-16LE with a mark, CR LF line ends) exports its
// tracks, one of them named after the project: in UTF-16 "К" holds the byte
// 0x1A, which no longer ends the read.
TEST_F(ExportEndToEnd, AUtf16InfoPlistExports) {
    const std::string kino = "\xd0\x9a\xd0\xb8\xd0\xbd\xd0\xbe";
    const std::string video = kino + "-1.mov";
    ASSERT_TRUE(MakeSolidVideoMov(AnsiToUtf8(project.c_str()) + "\\" + video, 320, 240, 2.0, kRed));
    ASSERT_TRUE(MakeToneM4a(Media("a1.m4a"), AudioCodec::Aac, 2.0, 440.0));
    std::string xml = InfoPlistXml({Track("video", video.c_str(), 1, 0, 2), Track("audio", "a1.m4a", 2, 0, 2)}, kino);
    ASSERT_TRUE(testfiles::WriteFileBytes(
        project + "\\Info.plist", textencodings::Encode(textencodings::WithCrLf(xml), textencodings::kFileEncodings[1]),
        CP_ACP));
    Scenario s = {"UTF-16 Info.plist", 320, 240, false, 2, 2.0};
    ExportResult r;
    ExportAndCheck(s, &r);
    std::vector<Picture> pictures;
    ASSERT_TRUE(PicturesAt(AnsiToUtf8(r.output.c_str()), {1.0}, &pictures));
    EXPECT_LT(ColourDistance(pictures[0].Centre(), kRed), 40);  // the project's own video, not the stand-in
    EXPECT_GT(ToneIn(r, 0.5, 1.0, 440.0), 0.02);
}

namespace {

// Counts hooks that ran to their end outside the controller, so that a count
// survives the controller.
std::atomic<int> endedHooks{0};

class SlowHookController : public TestController {
public:
    using TestController::TestController;
    ~SlowHookController() override { StopConvertAndWait(); }
    void OnConvertFinished(void* context) override {
        Sleep(50);
        TestController::OnConvertFinished(context);
        endedHooks++;
    }
};

}  // namespace

// A controller may end while its export runs or right as it ends: it stops
// the export and waits for the worker, which never uses it afterwards.
TEST_F(ExportEndToEnd, AControllerEndsSafelyDuringAndAtTheEndOfAnExport) {
    ASSERT_TRUE(WriteVideoAndTone(1.0));
    std::string movie = output + "\\movie.mp4";

    // During the export, at different points of it, with the plain controller.
    for (int i = 0; i < 8; i++) {
        ZDConvertController* controller = new ZDConvertController();
        ASSERT_TRUE(OpenForExport(*controller, project, 320, 240, false, movie)) << i;
        ASSERT_TRUE(controller->StartConvert()) << i;
        Sleep(i * 200);
        delete controller;
    }
    // Right at the end: the window hears of it, and the controller is ended
    // while its worker still clears up and runs the hook.
    for (int i = 0; i < 4; i++) {
        endedHooks = 0;
        NotifyWindowRecorder recorder;
        SlowHookController* controller = new SlowHookController(&recorder);
        ASSERT_TRUE(OpenForExport(*controller, project, 320, 240, false, movie)) << i;
        ASSERT_TRUE(controller->StartConvert()) << i;
        ASSERT_TRUE(recorder.WaitFor([&] { return recorder.finished >= 1; }, kExportWaitMs)) << i;
        delete controller;
        EXPECT_EQ(endedHooks.load(), 1) << i;
    }
    CheckNoDescriptionLeft(output);
}

namespace {

// A recording cut into sections as a receiver writes them. At one recorded
// instant in every video section the picture flashes white for three frames
// and the sound beeps; between flashes the picture is grey and the sound
// silent. Times are seconds from the range start.
struct SectionSpan {
    double start, end;
};

struct FlashingSections {
    std::vector<SectionSpan> video, audio;
    int width = 320, height = 240;  // of the pictures and of the export
};

const Rgb kGrey{96, 96, 96};
const int kFlashFrame = 12;  // frame of its section's file that flashes
const double kFlashSeconds = 0.1;
const double kBeepHz = 1000;

// The recorded instant of a video section's flash: on a frame of its file.
double FlashAt(const SectionSpan& video) { return video.start + kFlashFrame / 30.0; }

// The first time at or after from (seconds, within the window) where the
// sound is louder than half the beep, or -1.
double BeepOnset(const std::vector<float>& samples, int rate, double from, double window) {
    size_t first = (size_t)llround(from * rate), last = (size_t)llround((from + window) * rate);
    for (size_t i = first; i < last && i < samples.size(); i++)
        if (std::fabs(samples[i]) > 0.25)
            return (double)i / rate;
    return -1;
}

// Every flash of the movie and its beep are within a frame of each other and
// of the flash's recorded time.
void CheckFlashesAndBeeps(const std::string& movie, const std::vector<SectionSpan>& video, double seconds) {
    // Every frame around every flash, and all of the sound.
    std::vector<double> times;
    for (const SectionSpan& section : video)
        for (int f = -6; f <= 6; f++)
            times.push_back((std::floor(FlashAt(section) * 30) + f) / 30 + 0.001);
    std::vector<Picture> pictures;
    ASSERT_TRUE(PicturesAt(movie, times, &pictures));
    std::vector<std::vector<float>> sound;
    int rate = 0;
    ASSERT_TRUE(AudioAt(movie, 0, seconds, &sound, &rate));

    const double frame = 1.0 / 30;
    for (size_t i = 0; i < video.size(); i++) {
        const double at = FlashAt(video[i]);
        double flash = -1;
        for (int f = 0; f < 13 && flash < 0; f++) {
            const Picture& p = pictures[i * 13 + f];
            if (ColourDistance(p.Centre(), kWhite) < 40)
                flash = times[i * 13 + f] - 0.001;
        }
        double beep = BeepOnset(sound[0], rate, at - 0.2, 0.4);
        SCOPED_TRACE("flash of section " + std::to_string(i) + " recorded at " + std::to_string(at) + " s");
        ASSERT_GE(flash, 0);
        ASSERT_GE(beep, 0);
        EXPECT_NEAR(flash, at, frame);
        EXPECT_NEAR(beep, at, frame);
        EXPECT_NEAR(flash, beep, frame);
    }
}

// Ten video sections 50 ms apart, two of them overlapping the one before, and
// four audio sections 20 ms apart.
const SectionSpan kVideoSections[] = {
    {0.00, 1.00},  {1.05, 2.00}, {2.05, 3.00},
    {3.05, 4.00},  {4.05, 5.00}, {4.90, 6.00},  // overlaps the one before by 100 ms
    {6.05, 7.00},  {7.05, 8.00}, {7.95, 9.00},  // overlaps by 50 ms
    {9.05, 10.00},
};
const SectionSpan kAudioSections[] = {{0.00, 2.70}, {2.72, 5.20}, {5.22, 7.70}, {7.72, 10.00}};

// 120 video sections of 1 to 1.5 s cut 20 to 40 ms apart and four audio
// sections cut between flashes, every time with a sub-millisecond part. Were
// each length cut to whole milliseconds on its own, the parts lost would add
// up to 55 ms of picture by the last section, more than a frame.
FlashingSections ManyShortSections() {
    FlashingSections s;
    s.width = 160;
    s.height = 120;
    long long at = 0;  // µs
    for (int i = 0; i < 120; i++) {
        long long length = 1000000 + (i * 37 % 50) * 10000 + (i * 7919 % 1000);
        long long cut = 20000 + (i * 13 % 20) * 1000 + (i * 4111 % 1000);
        s.video.push_back({at / 1e6, (at + length) / 1e6});
        at += length + cut;
    }
    // Each audio section but the last ends after the flash of a video section.
    double from = 0;
    for (int i : {30, 60, 90}) {
        double end = s.video[i].start + 0.8003217;
        s.audio.push_back({from, end});
        from = end + 0.0234567;
    }
    s.audio.push_back({from, s.video.back().end});
    return s;
}

// Writes the sections' media files and the Info.plist into the project folder.
bool WriteFlashingSections(const std::string& project, const FlashingSections& sections) {
    std::vector<TrackSpec> tracks;
    long long id = 1;
    for (size_t i = 0; i < sections.video.size(); i++) {
        const SectionSpan& s = sections.video[i];
        VideoFixture fx;
        fx.width = sections.width;
        fx.height = sections.height;
        fx.spans = {{kFlashFrame / 30.0, kGrey}, {kFlashSeconds, kWhite}, {s.end - FlashAt(s) - kFlashSeconds, kGrey}};
        std::string file = "v" + std::to_string(i) + ".mov";
        if (!MakeVideoMov(sampleprojects::Media(project, file.c_str()), fx))
            return false;
        TrackSpec track = Track("video", file.c_str(), id++, s.start, s.end);
        track.width = sections.width;
        track.height = sections.height;
        tracks.push_back(track);
    }
    for (size_t a = 0; a < sections.audio.size(); a++) {
        const SectionSpan& s = sections.audio[a];
        AudioFixture fx;
        double at = s.start;
        for (const SectionSpan& video : sections.video) {
            if (FlashAt(video) < s.start || FlashAt(video) + kFlashSeconds > s.end)
                continue;
            fx.spans.push_back({FlashAt(video) - at, 0});
            fx.spans.push_back({kFlashSeconds, kBeepHz});
            at = FlashAt(video) + kFlashSeconds;
        }
        fx.spans.push_back({s.end - at, 0});
        std::string file = "a" + std::to_string(a) + ".m4a";
        if (!MakeAudioM4a(sampleprojects::Media(project, file.c_str()), fx))
            return false;
        tracks.push_back(Track("audio", file.c_str(), id++, s.start, s.end));
    }
    return WriteInfoPlist(project, tracks);
}

}  // namespace

// Picture and sound keep the recorder's clock across section edges: a short
// hole is played by the piece before it and an overlapping piece starts where
// the previous one ended, so every flash and its beep stay at their recorded
// time, within a frame of it and of each other, to the end of the movie.
TEST_F(ExportEndToEnd, FlashesAndBeepsKeepTheRecordedClockAcrossSectionEdges) {
    FlashingSections sections;
    sections.video.assign(std::begin(kVideoSections), std::end(kVideoSections));
    sections.audio.assign(std::begin(kAudioSections), std::end(kAudioSections));
    ASSERT_TRUE(WriteFlashingSections(project, sections));
    Scenario s = {"sections cut apart", 320, 240, false, 2, 10.0};
    ExportResult r;
    ExportAndCheck(s, &r);
    CheckFlashesAndBeeps(AnsiToUtf8(r.output.c_str()), sections.video, 10.0);
}

// The clock holds after any number of sections: each piece's length in the
// description carries what the ones before it lost to whole milliseconds, so
// the last flash and beep are as close to their recorded time as the first.
TEST_F(ExportEndToEnd, FlashesAndBeepsKeepTheRecordedClockAfterMoreThanAHundredSections) {
    FlashingSections sections = ManyShortSections();
    ASSERT_TRUE(WriteFlashingSections(project, sections));
    const double seconds = sections.video.back().end;
    Scenario s = {"120 sections", sections.width, sections.height, false, 2, seconds};
    ExportResult r;
    ExportAndCheck(s, &r);
    CheckFlashesAndBeeps(AnsiToUtf8(r.output.c_str()), sections.video, seconds);
}

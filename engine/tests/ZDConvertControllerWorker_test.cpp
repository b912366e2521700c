#include "engine/ZDConvertController.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/TrackKeys.h"
#include "core/ZDPlistHelp.h"
#include "engine/EncoderLibrary.h"
#include "engine/ZDConvertSession.h"
#include "engine/tests/FakeEncoder.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/NotifyWindowRecorder.h"
#include "engine/tests/ZDConvertSessionTestAccess.h"
#include "services/Localization.h"
#include "tests/support/ZDConvertControllerTestAccess.h"

namespace {

const int kWaitMs = 20000;

// A project folder with a video, an audio and (optionally) a microphone
// track; the media files need not exist for the stand-in encoder.
struct WorkerProject : ProjectFolders {
    explicit WorkerProject(bool microphone = false) : ProjectFolders(L"lumo-worker") {
        std::vector<TrackSpec> tracks = {MakeTrack("video", "v.mov", 1, 0, 3000000),
                                         MakeTrack("audio", "a.m4a", 2, 0, 3000000)};
        if (microphone) {
            TrackSpec mic = MakeTrack("microphone", "m.m4a", 3, 0, 3000000);
            mic.channels = 1;
            tracks.push_back(mic);
        }
        WriteInfoPlist(project, tracks);
    }
    std::string Output() const { return output + "\\movie.mp4"; }

    bool Open(ZDConvertController& controller, float width, float height, bool microphone = false) {
        return OpenForExport(controller, project, width, height, microphone, Output());
    }
};

// Starts an export on a stand-in that blocks until Stop and waits until it runs.
bool StartAndWaitUntilRunning(TestController& controller) {
    if (!controller.StartConvert())
        return false;
    return testwait::WaitUntil([] { return FakeLog().running.load(); }, 20000);
}

// An export on a stand-in that blocks until Stop, reported to a recorder.
class BlockingExport : public ::testing::Test {
protected:
    static FakeEncoderPlan Blocking() {
        FakeEncoderPlan plan;
        plan.blockUntilStop = true;
        return plan;
    }
    BlockingExport() : fake(Blocking()), controller(&recorder) { SetLanguage("en"); }

    FakeEncoderScope fake;
    WorkerProject project;
    NotifyWindowRecorder recorder;
    TestController controller;
};

// A controller whose finished hook holds its worker until Release: the
// flags are cleared then, the worker has not ended.
class HeldHookController : public TestController {
public:
    using TestController::TestController;
    ~HeldHookController() override {
        Release();
        StopConvertAndWait();
    }
    void OnConvertFinished(void* context) override {
        TestController::OnConvertFinished(context);
        std::unique_lock<std::mutex> lock(releaseMutex);
        releaseChanged.wait(lock, [&] { return released; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(releaseMutex);
        released = true;
        releaseChanged.notify_all();
    }

private:
    std::mutex releaseMutex;
    std::condition_variable releaseChanged;
    bool released = false;
};

bool AnyContains(const std::vector<std::wstring>& texts, const wchar_t* part) {
    for (const std::wstring& t : texts)
        if (t.find(part) != std::wstring::npos)
            return true;
    return false;
}

}  // namespace

TEST(ExportWorker, OneExportRunsOnItsWorkerAndReportsOnce) {
    SetLanguage("en");
    FakeEncoderPlan plan;
    plan.extraEvents = {5, 7, ENC_EVENT_PROGRESS, ENC_EVENT_VIDEO_PICTURE};  // ignored
    FakeEncoderScope fake(plan);
    WorkerProject project;
    // A file of the user's with the description's name survives the export.
    ASSERT_TRUE(testfiles::WriteFileBytes(project.scratch.Wide(L"out\\movie.xml"), "mine"));
    NotifyWindowRecorder recorder;
    TestController controller(&recorder);
    ASSERT_TRUE(project.Open(controller, 320, 240));

    ASSERT_TRUE(controller.StartConvert());
    EXPECT_TRUE(controller.Flags() & CONVERT_FLAG_CONVERTING);
    EXPECT_FALSE(controller.StartConvert());  // one export at a time
    ASSERT_TRUE(controller.WaitForTheEnd(1, kWaitMs));

    EXPECT_EQ(recorder.Finished(), 1);
    EXPECT_EQ(controller.hookCount, 1);
    EXPECT_EQ(controller.hookOutcome, CONVERT_OUTCOME_SUCCEEDED);
    EXPECT_EQ(controller.hookResult, EXPORT_RESULT_DONE);
    EXPECT_TRUE(controller.LastExportSucceeded());
    EXPECT_NE(controller.hookThread, GetCurrentThreadId());
    EXPECT_EQ(controller.hookContext, (void*)&controller);
    EXPECT_EQ(controller.Flags(), 0u);
    EXPECT_EQ(ZDConvertSessionTestAccess::SizeMode(*controller.Session()), SIZE_MODE_EXPORT);

    std::vector<std::wstring> statuses = recorder.Statuses();
    ASSERT_EQ(statuses.size(), 5u);
    EXPECT_EQ(statuses[0], L"Status: Create the \"movie.xml\" File");
    EXPECT_EQ(statuses[1], L"Status: Create the \"movie.mp4\" File ...");
    EXPECT_EQ(statuses[2], L"Status: Progress = 42.00% , Time = 00:01:05.250, Frames = 0000001957, OutSize = 3.1416MB");
    EXPECT_EQ(statuses[3], L"Status: Progress = 100.0% , Time = 00:00:03.000, Frames = 0000000090, OutSize = 4.0000KB");
    EXPECT_EQ(statuses[4], L"Status:Export Finished! , Progress = 100.0% , OutSize = 0.0000KB");
    std::vector<long long> progress = recorder.Progress();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    EXPECT_GE(recorder.Previews().size(), 1u);
    std::string order = recorder.Order();
    EXPECT_EQ(order.back(), 'F');

    FakeEncoderLog& log = FakeLog();
    ASSERT_EQ(log.inputs.size(), 1u);
    EXPECT_EQ(log.inputs[0], project.output + "\\movie-1.xml");
    ASSERT_EQ(log.descriptions.size(), 1u);
    EXPECT_EQ(log.descriptions[0].rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<qzmulsrc>\r\n", 0), 0u);
    EXPECT_EQ(log.descriptions[0].find("\r\r"), std::string::npos);
    EXPECT_FALSE(testfiles::PathExists(project.scratch.Wide(L"out\\movie-1.xml")));
    EXPECT_EQ(testfiles::ReadFileBytes(project.scratch.Wide(L"out\\movie.xml")), "mine");
}

TEST(ExportWorker, MicrophoneChoiceAddsItsDescription) {
    FakeEncoderScope fake;
    WorkerProject project(true);
    TestController controller(nullptr);
    struct Case {
        bool chosen;
        size_t inputs;
        const char* channels;
    } cases[] = {{true, 2, "1"}, {false, 1, "2"}};
    for (const Case& c : cases) {
        FakeLog().Reset(FakeEncoderPlan());
        ASSERT_TRUE(project.Open(controller, 320, 240, c.chosen));
        ASSERT_TRUE(controller.ExportToTheEnd(kWaitMs));
        EXPECT_EQ(FakeLog().inputs.size(), c.inputs) << c.chosen;
        std::string ac;
        for (const auto& pair : FakeLog().options)
            if (pair.first == "ac")
                ac = pair.second;
        // "ac" carries the microphone's channel count when it is mixed in.
        EXPECT_EQ(ac, c.channels) << c.chosen;
        EXPECT_FALSE(testfiles::PathExists(project.scratch.Wide(L"out\\movie.mic.xml")));
    }
}

TEST(ExportWorker, StartIsRefusedWithoutAProjectASizeOrTheProjectFolder) {
    FakeEncoderScope fake;
    WorkerProject project;
    TestController controller(nullptr);
    EXPECT_FALSE(controller.StartConvert());  // no project

    ASSERT_TRUE(project.Open(controller, 0, 240));
    EXPECT_FALSE(controller.StartConvert());
    ASSERT_TRUE(project.Open(controller, 320, -1));
    EXPECT_FALSE(controller.StartConvert());

    ASSERT_TRUE(project.Open(controller, 320, 240));
    std::string moved = project.scratch.Ansi(L"moved.proj");
    ASSERT_TRUE(MoveFileA(project.project.c_str(), moved.c_str()));
    EXPECT_FALSE(controller.StartConvert());
    MoveFileA(moved.c_str(), project.project.c_str());

    EXPECT_EQ(controller.Flags(), 0u);
    EXPECT_FALSE(ZDConvertControllerTestAccess::HoldsWorker(controller));
    EXPECT_EQ(FakeLog().created.load(), 0);
    EXPECT_TRUE(controller.StopConvert());  // nothing runs: nothing happens
    EXPECT_EQ(controller.Flags(), 0u);
}

TEST_F(BlockingExport, StopDuringAnExportStillFinishesAndAllowsANewOne) {
    ASSERT_TRUE(project.Open(controller, 320, 240));

    ASSERT_TRUE(StartAndWaitUntilRunning(controller));
    EXPECT_TRUE(controller.StopConvert());
    EXPECT_EQ(FakeLog().stops.load(), 1);  // the library's Stop, at once
    EXPECT_EQ(controller.Flags(), CONVERT_FLAG_CONVERTING | CONVERT_FLAG_STOP_REQUESTED);
    EXPECT_FALSE(testfiles::PathExists(project.scratch.Wide(L"out\\movie.xml")));  // removed at once
    EXPECT_TRUE(controller.StopConvert());                                         // a second stop does nothing more
    EXPECT_FALSE(controller.StartConvert());
    EXPECT_EQ(FakeLog().stops.load(), 1);

    ASSERT_TRUE(controller.WaitForTheEnd(1, kWaitMs));
    EXPECT_EQ(recorder.Finished(), 1);
    EXPECT_FALSE(AnyContains(recorder.Statuses(), L"Export Finished!"));
    // A stop is neither a success nor a failure to report.
    EXPECT_FALSE(AnyContains(recorder.Statuses(), L"Export Failed!"));
    EXPECT_EQ(controller.hookOutcome, CONVERT_OUTCOME_STOPPED);
    EXPECT_EQ(controller.LastExportOutcome(), CONVERT_OUTCOME_STOPPED);
    EXPECT_EQ(controller.Flags(), 0u);

    // The next export starts and runs to its end.
    FakeLog().Reset(FakeEncoderPlan());
    ASSERT_TRUE(controller.ExportToTheEnd(kWaitMs));
    EXPECT_EQ(recorder.Finished(), 2);
    EXPECT_TRUE(AnyContains(recorder.Statuses(), L"Export Finished!"));
    EXPECT_EQ(controller.hookOutcome, CONVERT_OUTCOME_SUCCEEDED);
}

// A failed run is told as a failure, never as a finished export; the window
// still hears of the end and the hook still runs.
TEST(ExportWorker, AFailedRunIsReportedAsAFailure) {
    SetLanguage("en");
    FakeEncoderPlan plan;
    plan.runResult = -3;
    FakeEncoderScope fake(plan);
    WorkerProject project;
    NotifyWindowRecorder recorder;
    TestController controller(&recorder);
    EXPECT_EQ(controller.LastExportOutcome(), CONVERT_OUTCOME_NONE);
    ASSERT_TRUE(project.Open(controller, 320, 240));
    ASSERT_TRUE(controller.ExportToTheEnd(kWaitMs));

    EXPECT_EQ(controller.hookOutcome, CONVERT_OUTCOME_FAILED);
    EXPECT_EQ(controller.hookResult, EXPORT_RESULT_RUN_FAILED);
    EXPECT_FALSE(controller.LastExportSucceeded());
    std::vector<std::wstring> statuses = recorder.Statuses();
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), L"Status:Export Failed!");
    EXPECT_FALSE(AnyContains(statuses, L"Export Finished!"));
    EXPECT_EQ(recorder.Order().back(), 'F');
    EXPECT_EQ(recorder.Finished(), 1);
}

// The export works on the output path and the settings it was started with:
// what the window changes while it runs reaches neither the worker nor the
// status texts, while the audio values it writes still reach ExportSettings.
TEST_F(BlockingExport, ChangesDuringAnExportDoNotReachIt) {
    ASSERT_TRUE(project.Open(controller, 320, 240));
    ASSERT_TRUE(StartAndWaitUntilRunning(controller));
    controller.SetOutputPath(project.output + "\\other.mp4");
    controller.Session()->SetExportSize(640, 480);
    controller.Session()->SetExportMicrophone(true);
    controller.StopConvert();
    ASSERT_TRUE(controller.WaitForTheEnd(1, kWaitMs));

    std::string size, output;
    for (const auto& pair : FakeLog().options) {
        if (pair.first == "s")
            size = pair.second;
        if (pair.first.empty())
            output = pair.second;
    }
    EXPECT_EQ(size, "320x240");
    EXPECT_EQ(output, project.Output());
    EXPECT_EQ(FakeLog().inputs.size(), 1u);  // the microphone was not chosen at the start
    std::vector<std::wstring> statuses = recorder.Statuses();
    ASSERT_GE(statuses.size(), 2u);
    EXPECT_EQ(statuses[1], L"Status: Create the \"movie.mp4\" File ...");
    CFMutableDictionaryRef settings = controller.Session()->CopyExportSettings();
    ZDPlistHelp read;
    read.Attach(settings, 0);
    EXPECT_EQ(read.GetInt(EXPORT_KEY_CHANNELS), 2);
    EXPECT_EQ(read.GetFloat(EXPORT_KEY_WIDTH), 640.0f);
    CFRelease(settings);
}

// Many threads ask at once: the library's start-up runs once, and nobody goes
// on before it has finished.
TEST(EncoderLibrary, InitRunsOnceAndEveryCallerWaitsForIt) {
    static std::atomic<int> calls{0};
    static std::atomic<bool> done{false};
    SetEncoderInit([]() -> int {
        calls++;
        Sleep(200);
        done = true;
        return 0;
    });
    std::atomic<int> early{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; i++)
        threads.emplace_back([&] {
            EnsureEncoderInit();
            if (!done)
                early++;
        });
    for (std::thread& t : threads)
        t.join();
    EnsureEncoderInit();
    SetEncoderInit(nullptr);
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(early.load(), 0);
}

TEST(ExportWorker, StatusTextsComeInTheCurrentLanguage) {
    SetLanguageFolder(std::string(LUMO_SOURCE_DIR) + "\\services\\tests\\data\\language");
    SetLanguage("de");
    FakeEncoderScope fake;
    WorkerProject project;
    NotifyWindowRecorder recorder;
    TestController controller(&recorder);
    ASSERT_TRUE(project.Open(controller, 320, 240));
    ASSERT_TRUE(controller.ExportToTheEnd(kWaitMs));
    SetLanguage("en");
    SetLanguageFolder("");

    std::vector<std::wstring> statuses = recorder.Statuses();
    ASSERT_EQ(statuses.size(), 5u);
    EXPECT_EQ(statuses[0], L"Zustand: Erzeuge die \"movie.xml\" Datei");
    EXPECT_EQ(statuses[1], L"Zustand: Erzeuge die \"movie.mp4\" Datei ...");
    EXPECT_EQ(statuses[2],
              L"Zustand: Fortschritt = 42.00% , Zeit = 00:01:05.250, Frames = 0000001957, OutSize = 3.1416MB");
    EXPECT_EQ(statuses[4], L"Zustand:Export Finished! , Fortschritt = 100.0% , OutSize = 0.0000KB");
}

TEST(ExportWorker, EarlyEndsOfTheWorkerClearTheFlags) {
    FakeEncoderScope fake;
    NotifyWindowRecorder recorder;
    TestController controller(&recorder);
    // No session, then a session without a size: the worker ends at once,
    // posts nothing, calls no hook, and leaves the controller free.
    ZDConvertControllerTestAccess::Flags(controller) = CONVERT_FLAG_CONVERTING | CONVERT_FLAG_STOP_REQUESTED;
    EXPECT_EQ(ConvertThreadProc(&controller), 0u);
    EXPECT_EQ(controller.Flags(), 0u);

    WorkerProject project;
    ASSERT_TRUE(project.Open(controller, 0, 0));
    ZDConvertControllerTestAccess::Flags(controller) = CONVERT_FLAG_CONVERTING;
    EXPECT_EQ(controller.ConvertThread(&controller), 0u);
    EXPECT_EQ(controller.Flags(), 0u);
    EXPECT_EQ(ConvertThreadProc(nullptr), 0u);
    recorder.Drain();
    EXPECT_EQ(recorder.Finished(), 0);
    EXPECT_EQ(controller.hookCount, 0);
    EXPECT_EQ(FakeLog().created.load(), 0);
}

// Until the worker has ended (here: in its finished hook, the flags already
// cleared), the controller itself keeps the open project and starts nothing.
TEST(ExportWorker, TheProjectStaysUntilTheWorkerHasEnded) {
    FakeEncoderScope fake;
    WorkerProject project;
    HeldHookController controller(nullptr);
    ASSERT_TRUE(project.Open(controller, 320, 240));
    ASSERT_TRUE(controller.StartConvert());
    ASSERT_TRUE(controller.WaitForHook(1, kWaitMs));
    EXPECT_EQ(controller.Flags(), 0u);
    EXPECT_TRUE(controller.IsExportBusy());

    ZDConvertSession* open = controller.Session();
    EXPECT_FALSE(controller.OpenProject(project.project.c_str(), nullptr));
    controller.CloseProject();
    EXPECT_EQ(controller.Session(), open);
    EXPECT_FALSE(controller.StartConvert());

    // Once the worker has ended, all three work again.
    controller.Release();
    ASSERT_TRUE(controller.WaitForIdle(kWaitMs));
    EXPECT_FALSE(controller.IsExportBusy());
    ASSERT_TRUE(project.Open(controller, 320, 240));
    EXPECT_NE(controller.Session(), nullptr);
    ASSERT_TRUE(controller.ExportToTheEnd(kWaitMs));
    controller.CloseProject();
    EXPECT_EQ(controller.Session(), nullptr);
}

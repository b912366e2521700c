#include "engine/ZDConvertSession.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <thread>

#include "core/ZDPlistHelp.h"
#include "engine/EncoderSessionRegistry.h"
#include "engine/ExportResult.h"
#include "engine/myenc2_cb.h"
#include "engine/tests/FakeEncoder.h"
#include "engine/tests/StdoutCapture.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/ConverterOptions.h"
#include "tests/support/NotifyWindowRecorder.h"
#include "engine/tests/ZDConvertSessionTestAccess.h"

namespace {

using converteroptions::ConverterOptions;
using Pairs = converteroptions::OptionPairs;

// CR LF line ends on purpose: the library must read these bytes unchanged, so any rewriting of
// line ends by the session shows up in the description comparisons.
const char kMainXml[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<qzmulsrc>\r\n</qzmulsrc>\r\n";
// Differs from the main description only by the mic element, so the two files the fake reads can
// be told apart.
const char kMicXml[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<qzmulsrc>\r\n\t<mic/>\r\n</qzmulsrc>\r\n";

// A session with its lists and settings, without any project file behind it.
struct SessionFixture {
    ZDConvertSession session;
    // The Info.plist path only has to be well formed; the fixture never reads a file from it.
    SessionFixture() { ZDConvertSessionTestAccess::Init(session, "C:\\project\\Info.plist"); }
    // A negative channel count leaves the key out of the settings entirely, which is how the
    // "channels missing" case is built.
    void Settings(float width, float height, long long channels) {
        ZDPlistHelp settings;
        settings.Attach(ZDConvertSessionTestAccess::ExportSettings(session), 0);
        settings.SetFloat(width, "width");
        settings.SetFloat(height, "height");
        if (channels >= 0)
            settings.SetULongLong((unsigned long long)channels, "channels");
    }
    // One dictionary typed audio in the session's audio groups is enough to turn the expected
    // main-audio option on; cases without main audio skip this call.
    void AddAudioGroup() {
        CFMutableDictionaryRef piece =
            CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
        CFDictionarySetValue(piece, CFSTR("type"), CFSTR("audio"));
        CFArrayAppendValue(ZDConvertSessionTestAccess::AudioGroups(session), piece);
        // The array keeps its own retain, so this release gives up only the reference taken by the
        // create call.
        CFRelease(piece);
    }
};

// Formats with %p so expected lines can be built from the same pointers the dispatch code prints.
std::string PointerText(const void* p) {
    char buffer[64];
    snprintf(buffer, sizeof buffer, "%p", p);
    return buffer;
}

}  // namespace

TEST(ExportRun, OptionPairsReachTheLibraryInOrder) {
    testfiles::ScratchFolder folder(L"lumo-export-pairs");
    std::string output = folder.Ansi(L"movie.mp4");
    std::string mainPath = folder.Ansi(L"movie.xml");
    std::string micPath = folder.Ansi(L"movie.mic.xml");
    // Each row is one export. Expected pairs show the rules: width 640.9 reaches the library as
    // 640, and a channel count of 0 or a missing one is sent as 2.
    struct Case {
        const char* name;
        bool mic;
        bool mainAudio;
        float width, height;
        long long channels;  // -1: not stored
        Pairs expected;
    } cases[] = {
        {"no microphone", false, true, 1280, 720, 2, ConverterOptions({mainPath, "", true, 2, 1280, 720, output})},
        {"microphone with main audio", true, true, 640.9f, 360, 1,
         ConverterOptions({mainPath, micPath, true, 1, 640, 360, output})},
        {"microphone without main audio", true, false, 320, 240, 1,
         ConverterOptions({mainPath, micPath, false, 1, 320, 240, output})},
        {"width 0", false, true, 0, 720, 2, ConverterOptions({mainPath, "", true, 2, 0, 720, output})},
        {"channels 0", false, true, 320, 240, 0, ConverterOptions({mainPath, "", true, 2, 320, 240, output})},
        {"channels missing", false, false, 320, 240, -1, ConverterOptions({mainPath, "", false, 2, 320, 240, output})},
    };
    // Each case gets a fresh scope and session, so the log counts and file checks apply to that
    // case alone.
    for (const Case& c : cases) {
        FakeEncoderScope fake;
        SessionFixture f;
        f.Settings(c.width, c.height, c.channels);
        if (c.mainAudio)
            f.AddAudioGroup();
        // An empty microphone description means no mic file is written and the mic path in the
        // expected pairs is "".
        int result = f.session.Export(kMainXml, output, c.mic ? kMicXml : "");
        EXPECT_EQ(result, EXPORT_RESULT_DONE) << c.name;
        FakeEncoderLog& log = FakeLog();
        EXPECT_EQ(log.options, c.expected) << c.name;
        // Exactly one encoder was created and destroyed, with SetCallback before Open and Close
        // last, even though the run succeeded.
        EXPECT_EQ(log.calls, (std::vector<std::string>{"SetCallback", "Open", "Run", "Close"})) << c.name;
        EXPECT_EQ(log.created.load(), 1) << c.name;
        EXPECT_EQ(log.destroyed.load(), 1) << c.name;
        // The library read each description exactly as built (CR LF once).
        ASSERT_EQ(log.descriptions.size(), c.mic ? 2u : 1u) << c.name;
        EXPECT_EQ(log.descriptions[0], kMainXml) << c.name;
        if (c.mic) {
            EXPECT_EQ(log.descriptions[1], kMicXml) << c.name;
        }
        // Both description files are written beside the output and must be removed once Export
        // returns.
        EXPECT_FALSE(testfiles::PathExists(mainPath, CP_ACP)) << c.name;
        EXPECT_FALSE(testfiles::PathExists(micPath, CP_ACP)) << c.name;
        EXPECT_FALSE(ZDConvertSessionTestAccess::IsExportRunning(f.session));
    }
}

TEST(ExportRun, ResultCodes) {
    testfiles::ScratchFolder folder(L"lumo-export-results");
    std::string output = folder.Ansi(L"movie.mp4");
    {
        FakeEncoderScope fake;
        SessionFixture f;
        f.Settings(320, 240, 2);
        // An empty main description or an empty output path is refused before any encoder is
        // created, and no mic file is left behind.
        EXPECT_EQ(f.session.Export("", output, kMicXml), EXPORT_RESULT_NO_INPUT);
        EXPECT_EQ(f.session.Export(kMainXml, "", ""), EXPORT_RESULT_NO_INPUT);
        EXPECT_EQ(FakeLog().created.load(), 0);
        EXPECT_FALSE(testfiles::PathExists(folder.Wide(L"movie.mic.xml")));
    }
    {
        FakeEncoderPlan plan;
        // Any nonzero run result maps to RUN_FAILED. The encoder is still closed and destroyed,
        // and the description is removed.
        plan.runResult = 5;
        FakeEncoderScope fake(plan);
        SessionFixture f;
        f.Settings(320, 240, 2);
        EXPECT_EQ(f.session.ExportWithoutMic(kMainXml, output), EXPORT_RESULT_RUN_FAILED);
        EXPECT_EQ(FakeLog().calls.back(), "Close");
        EXPECT_EQ(FakeLog().destroyed.load(), 1);
        EXPECT_FALSE(testfiles::PathExists(folder.Wide(L"movie.xml")));
    }
}

// When the user already has files with the description names, the session picks new names with
// "-1" before the extension, leaves the user's files untouched, and removes only its own.
TEST(ExportRun, FilesOfTheUserWithTheDescriptionNamesAreLeftAlone) {
    testfiles::ScratchFolder folder(L"lumo-export-existing");
    std::string output = folder.Ansi(L"movie.mp4");
    ASSERT_TRUE(testfiles::WriteFileBytes(folder.Wide(L"movie.xml"), "mine\n"));
    ASSERT_TRUE(testfiles::WriteFileBytes(folder.Wide(L"movie.mic.xml"), "my mic\n"));
    FakeEncoderScope fake;
    SessionFixture f;
    f.Settings(320, 240, 2);
    EXPECT_EQ(f.session.Export(kMainXml, output, kMicXml), EXPORT_RESULT_DONE);
    ASSERT_EQ(FakeLog().inputs.size(), 2u);
    EXPECT_EQ(FakeLog().inputs[0], folder.Ansi(L"movie-1.xml"));
    EXPECT_EQ(FakeLog().inputs[1], folder.Ansi(L"movie.mic-1.xml"));
    EXPECT_EQ(FakeLog().descriptions[0], kMainXml);
    EXPECT_EQ(testfiles::ReadFileBytes(folder.Wide(L"movie.xml")), "mine\n");
    EXPECT_EQ(testfiles::ReadFileBytes(folder.Wide(L"movie.mic.xml")), "my mic\n");
    EXPECT_FALSE(testfiles::PathExists(folder.Wide(L"movie-1.xml")));
    EXPECT_FALSE(testfiles::PathExists(folder.Wide(L"movie.mic-1.xml")));
}

// With the output folder unusable, the main description goes to the system temporary folder under
// a name containing "movie". The mic description gets no fallback, so its path is empty and the
// export still succeeds.
TEST(ExportRun, MainDescriptionFallsBackToTheTemporaryFolder) {
    testfiles::ScratchFolder folder(L"lumo-export-fallback");
    // A file where the output's folder should be: nothing can be written there.
    ASSERT_TRUE(testfiles::WriteFileBytes(folder.Wide(L"blocker"), "x"));
    std::string output = folder.Ansi(L"blocker\\movie.mp4");
    FakeEncoderScope fake;
    SessionFixture f;
    f.Settings(320, 240, 2);
    EXPECT_EQ(f.session.Export(kMainXml, output, kMicXml), EXPORT_RESULT_DONE);
    ASSERT_EQ(FakeLog().inputs.size(), 2u);
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string used = FakeLog().inputs[0];
    // rfind at 0 checks that the path starts with the temporary folder path.
    EXPECT_EQ(used.rfind(temp, 0), 0u) << used;
    EXPECT_NE(used.find("movie"), std::string::npos) << used;
    EXPECT_EQ(FakeLog().descriptions[0], kMainXml);
    EXPECT_EQ(FakeLog().inputs[1], "");  // the microphone description has no fallback
    EXPECT_FALSE(testfiles::PathExists(used, CP_ACP));
}

// Both places are blocked: the output folder is a file, and TMP points inside that same file. The
// session then returns NO_DESCRIPTION without creating an encoder.
TEST(ExportRun, NoPlaceForTheDescriptionGivesMinus4WithoutAnEncoder) {
    testfiles::ScratchFolder folder(L"lumo-export-noplace");
    ASSERT_TRUE(testfiles::WriteFileBytes(folder.Wide(L"blocker"), "x"));
    std::string output = folder.Ansi(L"blocker\\movie.mp4");
    wchar_t oldTmp[MAX_PATH] = {0};
    // A zero result means TMP was unset; restoring with nullptr then deletes the variable instead
    // of leaving the blocked path for later tests.
    DWORD had = GetEnvironmentVariableW(L"TMP", oldTmp, MAX_PATH);
    std::wstring blockedTemp = folder.Wide(L"blocker\\temp\\");
    SetEnvironmentVariableW(L"TMP", blockedTemp.c_str());
    FakeEncoderScope fake;
    SessionFixture f;
    f.Settings(320, 240, 2);
    int result = f.session.Export(kMainXml, output, kMicXml);
    // Restored straight after Export, before any expectation, so the rest of the process sees the
    // original TMP.
    SetEnvironmentVariableW(L"TMP", had ? oldTmp : nullptr);
    EXPECT_EQ(result, EXPORT_RESULT_NO_DESCRIPTION);
    EXPECT_EQ(FakeLog().created.load(), 0);
    EXPECT_FALSE(ZDConvertSessionTestAccess::HasDescriptionFiles(f.session));
    EXPECT_EQ(testfiles::ReadFileBytes(folder.Wide(L"blocker")), "x");
}

// The fake blocks in Run until Stop and then returns -1; the test expects the session's Export to
// return -2.
TEST(ExportRun, AbortStopsTheRunningEncoder) {
    testfiles::ScratchFolder folder(L"lumo-export-abort");
    FakeEncoderPlan plan;
    plan.blockUntilStop = true;
    plan.sendEvents = false;
    FakeEncoderScope fake(plan);
    SessionFixture f;
    f.Settings(320, 240, 2);
    // With no export running, Abort must not call the library's Stop.
    f.session.Abort();  // nothing runs: nothing happens
    EXPECT_EQ(FakeLog().stops.load(), 0);
    int result = 0;
    std::thread worker([&] { result = f.session.ExportWithoutMic(kMainXml, folder.Ansi(L"movie.mp4")); });
    // The running flag is set only after Run has read its descriptions, so Abort is sure to reach
    // a live encoder.
    ASSERT_TRUE(testwait::WaitUntil([] { return FakeLog().running.load(); }, 10000));
    f.session.Abort();
    worker.join();
    EXPECT_EQ(result, -2);
    EXPECT_EQ(FakeLog().stops.load(), 1);
    // After the run the session no longer holds the encoder, so Abort reaches no Stop and the
    // count stays 1.
    f.session.Abort();  // after the run: the encoder is gone, nothing is called
    EXPECT_EQ(FakeLog().stops.load(), 1);
}

// A stop removes the descriptions while the library may still be reading
// them: a file it cannot remove then is removed when the run ends.
TEST(ExportRun, ADescriptionStillOpenAtTheStopIsRemovedAtTheEnd) {
    testfiles::ScratchFolder folder(L"lumo-export-held");
    FakeEncoderPlan plan;
    plan.blockUntilStop = true;
    // The fake opens the description without delete sharing, so the deletion below cannot succeed
    // while Run is still going.
    plan.holdInputsOpen = true;
    plan.sendEvents = false;
    FakeEncoderScope fake(plan);
    SessionFixture f;
    f.Settings(320, 240, 2);
    std::thread worker([&] { f.session.ExportWithoutMic(kMainXml, folder.Ansi(L"movie.mp4")); });
    ASSERT_TRUE(testwait::WaitUntil([] { return FakeLog().running.load(); }, 10000));
    const std::wstring description = folder.Wide(L"movie.xml");
    ASSERT_NE(GetFileAttributesW(description.c_str()), INVALID_FILE_ATTRIBUTES);
    // What Stop Export does: the files first, then the library's Stop.
    f.session.DeleteDescriptionFiles();
    f.session.Abort();
    worker.join();
    // The file still open at the stop is gone after the run ends, and the session's own list of
    // description files is empty.
    EXPECT_EQ(GetFileAttributesW(description.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(ZDConvertSessionTestAccess::HasDescriptionFiles(f.session));
}

TEST(EncoderSessionRegistry, KeepsTheWholeAddressAndForgetsUnregisteredCallbacks) {
    myenc2_cb callback;
    // An address above 32 bits: the lookup must return every bit of it.
    ZDConvertSession* farAway = (ZDConvertSession*)(uintptr_t)0x123456789ABCull;
    EXPECT_TRUE(LookupEncoderSession(&callback) == nullptr);
    RegisterEncoderSession(&callback, farAway);
    EXPECT_EQ(LookupEncoderSession(&callback), farAway);
    UnregisterEncoderSession(&callback);
    EXPECT_TRUE(LookupEncoderSession(&callback) == nullptr);
    // These two addresses share their low 32 bits, so the keys must come from the whole pointer.
    EXPECT_NE(EncoderCallbackKey((void*)(uintptr_t)0x100001234ull), EncoderCallbackKey((void*)(uintptr_t)0x1234));

    // Events for a callback nobody registered find no session and answer 0.
    EncoderProgressInfo info = {};
    // Type 4 gets a progress block and the rest get null. Every event from an unregistered
    // callback returns 0 without a session.
    for (int type : {0, 1, 2, 3, 4, 5, 6, 7})
        EXPECT_EQ(callback.OnEvent(type, type == 4 ? &info : nullptr), 0);
}

TEST(EncoderSessionRegistry, DispatchWritesOneLinePerStageEvent) {
    testfiles::ScratchFolder folder(L"lumo-dispatch");
    // The session has no delegate, so the members that forward events return 0.
    SessionFixture f;  // no delegate: the forwarding members answer 0
    myenc2_cb registered, stray;
    RegisterEncoderSession(&registered, &f.session);
    EncoderProgressInfo info = {};
    EncoderVideoPicture picture = {};
    std::string text;
    {
        StdoutCapture capture(folder.Wide(L"stdout.txt"));
        for (myenc2_cb* callback : {&registered, &stray}) {
            for (int type : {0, 1, 2, 3, 4, 5, 6, 7}) {
                // Each type gets the data it expects: 4 a progress block, 6 a picture, every other
                // type null.
                void* data = type == 4 ? (void*)&info : type == 6 ? (void*)&picture : nullptr;
                EXPECT_EQ(callback->OnEvent(type, data), 0) << type;
            }
        }
        text = capture.Text();
    }
    UnregisterEncoderSession(&registered);
    // Init, open, begin and end write their line whether the session is found
    // or not (then with a zero session); the other types write nothing.
    std::string expected;
    // The stray callback's lines print a null session through the same %p formatting, so both
    // passes share one expected format.
    for (const void* session : {(const void*)&f.session, (const void*)nullptr}) {
        const void* callback = session ? (const void*)&registered : (const void*)&stray;
        std::string tail = PointerText(session) + ", this " + PointerText(callback) + "\n";
        // The end line's tab and two spaces are part of the format being checked.
        expected += "init  " + tail + "open  " + tail + "begin " + tail + "end\t  " + tail;
    }
    EXPECT_EQ(text, expected);
}

// A failed run's event names the step and the code in one line, the only
// place that tells where an export failed, with the error's own text when
// it has one.
TEST(EncoderSessionRegistry, DispatchWritesWhereARunFailed) {
    testfiles::ScratchFolder folder(L"lumo-dispatch-failed");
    SessionFixture f;
    myenc2_cb registered;
    RegisterEncoderSession(&registered, &f.session);
    // A null error text gives only the step and code. A text is added after ": ", as the second
    // expected line shows.
    EncoderFailureInfo failure = {"output", -3, nullptr};
    EncoderFailureInfo full = {"writing", -3, "No space left on device"};
    std::string text;
    {
        StdoutCapture capture(folder.Wide(L"stdout.txt"));
        EXPECT_EQ(registered.OnEvent(ENC_EVENT_FAILED, &failure), 0);
        EXPECT_EQ(registered.OnEvent(ENC_EVENT_FAILED, &full), 0);
        text = capture.Text();
    }
    UnregisterEncoderSession(&registered);
    std::string who = "failed " + PointerText(&f.session) + ", this " + PointerText(&registered) + ": ";
    EXPECT_EQ(text, who + "output, code -3\n" + who + "writing, code -3: No space left on device\n");
}

// A failed run the library does not tell of is told by the engine, once; a
// run that works tells nothing.
TEST(ExportRun, ARunThatFailsUntoldIsToldOnce) {
    testfiles::ScratchFolder folder(L"lumo-export-untold");
    // The fake never sends a failure event, so the one failed line for result 5 comes from the
    // engine itself. For result 0, no failed line may appear.
    for (int runResult : {5, 0}) {
        FakeEncoderPlan plan;
        plan.runResult = runResult;
        FakeEncoderScope fake(plan);
        SessionFixture f;
        f.Settings(320, 240, 2);
        std::string text;
        {
            StdoutCapture capture(folder.Wide(L"stdout.txt"));
            f.session.ExportWithoutMic(kMainXml, folder.Ansi(L"movie.mp4"));
            text = capture.Text();
        }
        size_t at = text.find("failed ");
        if (runResult == 0) {
            EXPECT_EQ(at, std::string::npos) << text;
            continue;
        }
        ASSERT_NE(at, std::string::npos) << text;
        // Searching again from just past the first match proves the failure is told only once.
        EXPECT_EQ(text.find("failed ", at + 1), std::string::npos) << text;
        EXPECT_NE(text.find(": encoder run, code 5\n", at), std::string::npos) << text;
    }
}

// The interface's contract beyond the picture: option checking, Stop, and
// failures that leave nothing behind.
#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "EncoderTestSupport.h"
#include "QZEncoder.h"
#include "tests/support/BlockedOutput.h"
#include "tests/support/MappedFile.h"

using namespace mediafixtures;
using enctest::EventLog;
using enctest::MulsrcText;

namespace {

constexpr int64_t kSecond = 1000000;

// An event log that also tells when the first picture is about to be encoded.
struct BeginWatch : EventLog {
    std::atomic<bool> begun{false};
    int OnEvent(int type, void* data) override {
        if (type == ENC_EVENT_BEGIN)
            begun = true;
        return EventLog::OnEvent(type, data);
    }
};

TEST(EncoderInterface, EntryPointsAndOptionChecks) {
    EXPECT_EQ(0, qzenc2_init());
    EXPECT_EQ(0, qzenc2_init());
    Destroy_IQZEnc2(nullptr);
    IQZEnc2* enc = Create_IQZEnc2();
    ASSERT_NE(nullptr, enc);
    EXPECT_EQ(QZENC2_VERSION, enc->GetVersion());
    const struct {
        const char* key;
        const char* value;
        bool accepted;
    } cases[] = {
        {"i", "before-f.xml", false},  // an input needs its format first
        {"f", "qzmulsrc", true},
        {"i", "main.xml", true},
        {"f", "mp4", false},
        {"filter_complex", "amerge", true},
        {"filter_complex", "amix", false},
        {"acodec", "libfaac", true},
        {"acodec", "mp3", false},
        {"ac", "2", true},
        {"ac", "0", false},
        {"ac", "two", false},
        {"s", "1280x720", true},
        {"s", "1280", false},
        {"s", "0x720", false},
        {"qzvideopic_cb", "1", true},
        {"qzvideopic_cb", "yes", false},
        {"qzvideopic_cb_interval", "500", true},
        {"qzvideopic_cb_interval", "-5", false},
        {"c:v", "libx264", true},
        {"c:v", "mpeg4", false},
        {"preset", "ultrafast", true},
        {"preset", "fast; rm", false},
        {"profile:v", "baseline", true},
        {"level", "30", true},
        {"level", "3.1", true},
        {"level", "high", false},
        {"crf", "20", true},
        {"crf", "99", false},
        {"threads", "0", true},
        {"threads", "-1", false},
        {"qzpipeline", "0", true},
        {"qzpipeline", "1", true},
        {"qzpipeline", "2", false},
        {"qzpipeline", "yes", false},
        {"", "out.mp4", true},
        {"", "", false},
        {"vf", "hflip", false},
        {"bogus", "1", false},
    };
    for (const auto& c : cases) {
        int r = enc->SetOption(c.key, c.value);
        if (c.accepted)
            EXPECT_EQ(0, r) << c.key << " " << c.value;
        else
            EXPECT_LT(r, 0) << c.key << " " << c.value;
    }
    EXPECT_LT(enc->SetOption(nullptr, "x"), 0);
    Destroy_IQZEnc2(enc);
}

class FailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(MakeSolidVideoMov(video, 160, 120, 1.0, kWhite));
        ASSERT_TRUE(MakeToneM4a(tone, AudioCodec::Aac, 1.0, 440));
    }

    // Runs an export that must fail and checks it left nothing: no END, the
    // earlier file at the output path unchanged, no temporary file.
    void ExpectCleanFailure(const enctest::OptionList& options, const char* what) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(testfiles::WriteFileBytes(movie, "the earlier movie"));
        EventLog log;
        EXPECT_NE(0, enctest::RunEncoder(options, &log));
        EXPECT_FALSE(log.Has(ENC_EVENT_END));
        EXPECT_EQ("the earlier movie", testfiles::ReadFileBytes(movie));
        EXPECT_FALSE(testfiles::PathExists(movie + ".qzpart"));
    }

    std::string Describe(const std::string& text) {
        EXPECT_TRUE(testfiles::WriteFileBytes(xml, text));
        return xml;
    }

    enctest::ScratchDir dir;
    std::string video = dir.File("white.mov"), tone = dir.File("tone.m4a");
    std::string xml = dir.File("project.xml"), movie = dir.File("movie.mp4");
};

TEST_F(FailureTest, MalformedDescriptionsFailCleanly) {
    std::string good = MulsrcText(160, 120, {{video, 0, kSecond}}, 44100, 2, {{tone, 0, kSecond}});
    std::string track = "<qztrack file=\"" + video + "\" start=\"0\" end=\"00:00:01.000\" />";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty file", ""},
        {"not XML", "this is not a description"},
        {"cut short", good.substr(0, good.size() / 2)},
        {"another root",
         "<movie><qzgroup type=\"video\" width=\"160\" height=\"120\" fps=\"30\">" + track + "</qzgroup></movie>"},
        {"no groups", "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<qzmulsrc>\r\n</qzmulsrc>\r\n"},
        {"unknown group type", "<qzmulsrc><qzgroup type=\"subtitle\">" + track + "</qzgroup></qzmulsrc>"},
        {"video group without size", "<qzmulsrc><qzgroup type=\"video\" fps=\"30\">" + track + "</qzgroup></qzmulsrc>"},
        {"track without end",
         "<qzmulsrc><qzgroup type=\"video\" width=\"160\" height=\"120\" fps=\"30\"><qztrack file=\"" + video +
             "\" start=\"0\" /></qzgroup></qzmulsrc>"},
        {"bad time", "<qzmulsrc><qzgroup type=\"video\" width=\"160\" height=\"120\" fps=\"30\"><qztrack file=\"" +
                         video + "\" start=\"0\" end=\"1:2:3:4\" /></qzgroup></qzmulsrc>"},
    };
    for (const auto& c : cases)
        ExpectCleanFailure(enctest::EngineOptions(Describe(c.text), movie, 160, 120), c.what);
    ExpectCleanFailure(enctest::EngineOptions(dir.File("nowhere.xml"), movie, 160, 120), "no description file");
    ExpectCleanFailure(enctest::EngineOptions("", movie, 160, 120), "empty description path");
}

TEST_F(FailureTest, OutputAndEncoderFailuresLeaveNothing) {
    std::string text = MulsrcText(160, 120, {{video, 0, kSecond}}, 44100, 2, {{tone, 0, kSecond}});
    enctest::OptionList badPreset = enctest::EngineOptions(Describe(text), movie, 160, 120);
    for (auto& o : badPreset)
        if (o.first == "preset")
            o.second = "warpspeed";
    ExpectCleanFailure(badPreset, "unknown preset");
    enctest::OptionList noOutput = enctest::EngineOptions(xml, movie, 160, 120);
    noOutput.pop_back();
    ExpectCleanFailure(noOutput, "no output path");

    EventLog log;
    EXPECT_NE(0, enctest::RunEncoder(enctest::EngineOptions(xml, dir.File("no\\such\\folder\\m.mp4"), 160, 120), &log));
    EXPECT_FALSE(log.Has(ENC_EVENT_END));

    // A run that works replaces the earlier file; refused options are ignored.
    enctest::OptionList good = enctest::EngineOptions(xml, movie, 160, 120);
    good.insert(good.begin(), {"bogus", "1"});
    EXPECT_EQ(0, enctest::RunEncoder(good, &log));
    EXPECT_TRUE(ProbeMedia(movie).video.present);
    EXPECT_FALSE(testfiles::PathExists(movie + ".qzpart"));
}

// A failed run says which step failed, with the code Run returns, once; a
// run that works says nothing of the kind.
TEST_F(FailureTest, AFailureNamesItsStep) {
    Describe(MulsrcText(160, 120, {{video, 0, kSecond}}, 44100, 2, {{tone, 0, kSecond}}));
    enctest::OptionList badPreset = enctest::EngineOptions(xml, movie, 160, 120);
    for (auto& o : badPreset)
        if (o.first == "preset")
            o.second = "warpspeed";
    enctest::OptionList noOutput = enctest::EngineOptions(xml, movie, 160, 120);
    noOutput.pop_back();
    const struct {
        const char* what;
        enctest::OptionList options;
        const char* step;
        int code;
    } cases[] = {
        {"no output path", noOutput, "options", QZENC_ERR_STATE},
        {"no description file", enctest::EngineOptions(dir.File("nowhere.xml"), movie, 160, 120), "description",
         QZENC_ERR_DESCRIPTION},
        {"output folder missing", enctest::EngineOptions(xml, dir.File("no\\such\\folder\\m.mp4"), 160, 120), "output",
         QZENC_ERR_OUTPUT},
        {"unknown preset", badPreset, "movie encoders", QZENC_ERR_ENCODE},
        {"a run that works", enctest::EngineOptions(xml, movie, 160, 120), nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EventLog log;
        EXPECT_EQ(c.code, enctest::RunEncoder(c.options, &log));
        if (!c.step) {
            EXPECT_TRUE(log.failures.empty());
            continue;
        }
        ASSERT_EQ(1u, log.failures.size());
        EXPECT_EQ(c.step, log.failures[0].first);
        EXPECT_EQ(c.code, log.failures[0].second);
    }
}

// Stop from another thread while Run is busy: Run gives up with the stop
// result, sends no END and leaves the output path as it was. (How fast it
// gives up is measured by the benchmark.)
TEST_F(FailureTest, StopDuringRun) {
    std::string busy = dir.File("busy.mov");
    ASSERT_TRUE(MakeMovingVideoMov(busy, 640, 480, 2.0, kBlue));
    std::vector<enctest::TrackLine> pieces;
    for (int i = 0; i < 30; i++)
        pieces.push_back({busy, 0, 2 * kSecond});
    Describe(MulsrcText(640, 480, pieces, 44100, 2, {{tone, 0, 60 * kSecond}}));
    ASSERT_TRUE(testfiles::WriteFileBytes(movie, "the earlier movie"));

    BeginWatch log;
    IQZEnc2* enc = Create_IQZEnc2();
    enc->SetCallback(&log);
    enc->Open();
    for (const auto& [k, v] : enctest::EngineOptions(xml, movie, 640, 480))
        enc->SetOption(k.c_str(), v.c_str());
    std::thread stopper([&] {
        while (!log.begun)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        enc->Stop();
        enc->Stop();  // sticky and harmless twice
    });
    int result = enc->Run();
    stopper.join();
    enc->Close();
    Destroy_IQZEnc2(enc);

    EXPECT_EQ(QZENC_ERR_STOPPED, result);
    EXPECT_FALSE(log.Has(ENC_EVENT_END));
    EXPECT_EQ("the earlier movie", testfiles::ReadFileBytes(movie));
    EXPECT_FALSE(testfiles::PathExists(movie + ".qzpart"));
}

TEST_F(FailureTest, StopBeforeRunIsKept) {
    std::string text = MulsrcText(160, 120, {{video, 0, kSecond}}, 44100, 2, {});
    IQZEnc2* enc = Create_IQZEnc2();
    EventLog log;
    enc->SetCallback(&log);
    enc->Stop();
    enc->Open();
    for (const auto& [k, v] : enctest::EngineOptions(Describe(text), movie, 160, 120))
        enc->SetOption(k.c_str(), v.c_str());
    EXPECT_EQ(QZENC_ERR_STOPPED, enc->Run());
    EXPECT_NE(0, enc->Run());  // one run per instance
    enc->Close();
    Destroy_IQZEnc2(enc);
    EXPECT_FALSE(log.Has(ENC_EVENT_END));
    EXPECT_FALSE(testfiles::PathExists(movie));
}

// Stop right after the last picture went in, while the encoder still holds
// its look-ahead (one thread: nothing is in flight): the drain gives up too.
TEST_F(FailureTest, StopDuringTheEncoderDrain) {
    std::string busy = dir.File("drain.mov");
    ASSERT_TRUE(MakeMovingVideoMov(busy, 320, 240, 2.0, kGreen));
    Describe(MulsrcText(320, 240, {{busy, 0, 2 * kSecond}}, 44100, 2, {}));
    ASSERT_TRUE(testfiles::WriteFileBytes(movie, "the earlier movie"));

    struct StopAtLastPicture : EventLog {
        IQZEnc2* enc = nullptr;
        bool sent = false;
        int OnEvent(int type, void* data) override {
            if (type == ENC_EVENT_VIDEO_PICTURE && data) {
                if (static_cast<EncoderVideoPicture*>(data)->pictureNumber == 59) {
                    sent = true;
                    enc->Stop();
                } else {
                    // Outlasts the picture interval, so every picture is reported.
                    std::this_thread::sleep_for(std::chrono::milliseconds(3));
                }
            }
            return EventLog::OnEvent(type, data);
        }
    } log;
    IQZEnc2* enc = Create_IQZEnc2();
    log.enc = enc;
    enc->SetCallback(&log);
    enc->Open();
    for (auto [k, v] : enctest::EngineOptions(xml, movie, 320, 240)) {
        if (k == "preset")
            v = "placebo";  // a long look-ahead, slow pictures: the drain is most of the work
        if (k == "threads")
            v = "1";
        if (k == "qzvideopic_cb_interval")
            v = "1";
        enc->SetOption(k.c_str(), v.c_str());
    }
    int result = enc->Run();
    enc->Close();
    Destroy_IQZEnc2(enc);

    ASSERT_TRUE(log.sent);
    EXPECT_EQ(QZENC_ERR_STOPPED, result);
    EXPECT_FALSE(log.Has(ENC_EVENT_END));
    EXPECT_EQ("the earlier movie", testfiles::ReadFileBytes(movie));
    EXPECT_FALSE(testfiles::PathExists(movie + ".qzpart"));
}

// A source whose reads block (a pipe that nobody writes to, as a stalled
// network file): Stop still ends Run, video or audio, on one thread or two
// (where the writer waits on an empty queue). Should the read not
// give up, the pipe is cut after a generous wait so that the test ends, and
// the run then ends as a failure instead of a stop.
TEST_F(FailureTest, StopWhileASourceReadBlocks) {
    const struct {
        const char* what;
        bool video;
        const char* pipeline;
    } cases[] = {{"video source, one thread", true, "0"},
                 {"video source, two threads", true, "1"},
                 {"audio source, one thread", false, "0"},
                 {"audio source, two threads", false, "1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::wstring name = L"\\\\.\\pipe\\qzenc_test_" + std::to_wstring(GetCurrentProcessId());
        HANDLE pipe =
            CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, pipe);
        std::string source = testfiles::Utf8(name);
        Describe(c.video ? MulsrcText(160, 120, {{source, 0, 10 * kSecond}}, 44100, 2, {{tone, 0, kSecond}})
                         : MulsrcText(0, 0, {}, 44100, 2, {{source, 0, 10 * kSecond}}));
        DeleteFileW(testfiles::Wide(movie).c_str());

        BeginWatch log;
        IQZEnc2* enc = Create_IQZEnc2();
        enc->SetCallback(&log);
        enc->Open();
        for (const auto& [k, v] : enctest::EngineOptions(xml, movie, c.video ? 160 : 0, c.video ? 120 : 0))
            enc->SetOption(k.c_str(), v.c_str());
        enc->SetOption("qzpipeline", c.pipeline);
        std::atomic<bool> returned{false};
        std::atomic<bool> cut{false};
        std::thread stopper([&] {
            while (!log.begun && !returned)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            enc->Stop();
            for (int i = 0; i < 6000 && !returned; i++)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!returned) {
                cut = true;
                DisconnectNamedPipe(pipe);
            }
        });
        int result = enc->Run();
        returned = true;
        stopper.join();
        enc->Close();
        Destroy_IQZEnc2(enc);
        CloseHandle(pipe);

        EXPECT_TRUE(log.begun);
        EXPECT_FALSE(cut.load()) << "the blocked read did not give up on Stop";
        EXPECT_EQ(QZENC_ERR_STOPPED, result);
        EXPECT_FALSE(log.Has(ENC_EVENT_END));
        EXPECT_FALSE(testfiles::PathExists(movie));
        EXPECT_FALSE(testfiles::PathExists(movie + ".qzpart"));
    }
}

// An export whose Run the event handler may stop (on the encoder's own
// thread) at BEGIN or at a picture, and slow down: a handler that takes a
// while per picture keeps the writer behind, so the queue is full.
struct StopAt : EventLog {
    IQZEnc2* enc = nullptr;
    bool atBegin = false;
    int atPicture = -1;
    int msPerPicture = 0;
    bool stopped = false;
    int OnEvent(int type, void* data) override {
        if (type == ENC_EVENT_BEGIN && atBegin) {
            stopped = true;
            enc->Stop();
        }
        if (type == ENC_EVENT_VIDEO_PICTURE && data) {
            if (int(static_cast<EncoderVideoPicture*>(data)->pictureNumber) == atPicture) {
                stopped = true;
                enc->Stop();
            } else if (msPerPicture > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(msPerPicture));
            }
        }
        return EventLog::OnEvent(type, data);
    }
};

// Runs the options (with every picture reported) on one thread or two; Run's result.
int RunExport(const enctest::OptionList& options, const char* pipeline, StopAt* log) {
    IQZEnc2* enc = Create_IQZEnc2();
    log->enc = enc;
    enc->SetCallback(log);
    enc->Open();
    for (const auto& [k, v] : options)
        enc->SetOption(k.c_str(), k == "qzvideopic_cb_interval" ? "1" : v.c_str());
    enc->SetOption("qzpipeline", pipeline);
    int result = enc->Run();
    enc->Close();
    Destroy_IQZEnc2(enc);
    return result;
}

// Stop with the real encoders at the start (at BEGIN: before the first
// piece is made), in the middle (the writer behind, the queue full) and at
// the end (the last picture: everything made, the encoders still to drain),
// on one thread and overlapped, with a source at the output size and with
// a big one scaled down (its pictures in the fitters' hands).
TEST_F(FailureTest, StopAtTheStartInTheMiddleAndAtTheEnd) {
    std::string busy = dir.File("busy.mov"), big = dir.File("big.mov");
    ASSERT_TRUE(MakeMovingVideoMov(busy, 320, 240, 2.0, kBlue));
    ASSERT_TRUE(MakeMovingVideoMov(big, 1280, 720, 2.0, kBlue));
    const struct {
        const char* what;
        std::string xml;
    } sources[] = {
        {"at the output size", MulsrcText(320, 240, {{busy, 0, 2 * kSecond}}, 44100, 2, {{tone, 0, 2 * kSecond}})},
        {"scaled down", MulsrcText(1280, 720, {{big, 0, 2 * kSecond}}, 44100, 2, {{tone, 0, 2 * kSecond}})},
    };
    const struct {
        const char* what;
        bool atBegin;
        int atPicture;
    } moments[] = {{"at the start", true, -1}, {"in the middle", false, 20}, {"at the end", false, 59}};
    for (const auto& source : sources) {
        Describe(source.xml);
        for (const char* pipeline : {"0", "1"}) {
            for (const auto& m : moments) {
                SCOPED_TRACE(std::string(source.what) + ", " + m.what +
                             (pipeline[0] == '1' ? ", overlapped" : ", one thread"));
                ASSERT_TRUE(testfiles::WriteFileBytes(movie, "the earlier movie"));
                StopAt log;
                log.atBegin = m.atBegin;
                log.atPicture = m.atPicture;
                log.msPerPicture = 3;
                EXPECT_EQ(QZENC_ERR_STOPPED, RunExport(enctest::EngineOptions(xml, movie, 320, 240), pipeline, &log));
                EXPECT_TRUE(log.stopped);
                EXPECT_FALSE(log.Has(ENC_EVENT_END));
                EXPECT_EQ("the earlier movie", testfiles::ReadFileBytes(movie));
                EXPECT_FALSE(testfiles::PathExists(movie + ".qzpart"));
            }
        }
    }
}

// An output that cannot be written: its folder is missing, or a folder
// stands at its path. Nothing is left behind either way.
TEST_F(FailureTest, UnwritableOutputOnOneThreadAndTwo) {
    Describe(MulsrcText(160, 120, {{video, 0, kSecond}}, 44100, 2, {{tone, 0, kSecond}}));
    std::string folderAtPath = dir.File("folder.mp4");
    ASSERT_TRUE(CreateDirectoryW(testfiles::Wide(folderAtPath).c_str(), nullptr));
    for (const char* pipeline : {"0", "1"}) {
        SCOPED_TRACE(pipeline[0] == '1' ? "two threads" : "one thread");
        StopAt missing;
        EXPECT_EQ(
            QZENC_ERR_OUTPUT,
            RunExport(enctest::EngineOptions(xml, dir.File("no\\such\\folder\\m.mp4"), 160, 120), pipeline, &missing));
        EXPECT_FALSE(missing.Has(ENC_EVENT_END));
        StopAt folder;
        EXPECT_EQ(QZENC_ERR_OUTPUT, RunExport(enctest::EngineOptions(xml, folderAtPath, 160, 120), pipeline, &folder));
        EXPECT_FALSE(folder.Has(ENC_EVENT_END));
        EXPECT_TRUE(testfiles::PathExists(folderAtPath));
        EXPECT_FALSE(testfiles::PathExists(folderAtPath + ".qzpart"));
    }
}

// What stands at the output path and cannot be replaced (a folder, a
// read-only file, a file another program holds open, sharing its deletion
// or not) fails the run before any input is read: with a description that
// does not exist the result is still the output's, and with the real one
// nothing opens or begins. The path is left as it was.
TEST_F(FailureTest, AnOutputThatCannotBeReplacedFailsBeforeAnyInputIsRead) {
    Describe(MulsrcText(160, 120, {{video, 0, kSecond}}, 44100, 2, {{tone, 0, kSecond}}));
    for (const blockedoutput::Case& c : blockedoutput::kCases) {
        SCOPED_TRACE(c.what);
        std::wstring path = testfiles::Wide(dir.File(std::string(c.what) + ".mp4"));
        blockedoutput::BlockedOutput blocked(path, c.blocker, "the earlier movie");
        ASSERT_TRUE(blocked.Ready());
        for (const std::string& description : {xml, dir.File("nowhere.xml")}) {
            SCOPED_TRACE(description);
            EventLog log;
            EXPECT_EQ(QZENC_ERR_OUTPUT,
                      enctest::RunEncoder(enctest::EngineOptions(description, testfiles::Utf8(path), 160, 120), &log));
            for (int type : {ENC_EVENT_OPEN, ENC_EVENT_BEGIN, ENC_EVENT_PROGRESS, ENC_EVENT_END})
                EXPECT_FALSE(log.Has(type)) << type;
        }
        blocked.Release();
        EXPECT_TRUE(blocked.Unchanged());
        EXPECT_FALSE(testfiles::PathExists(path + L".qzpart"));
    }
}

// The output's folder renamed while the run makes the movie: the movie
// cannot be put where it was asked for, so the run fails at the end, and the
// folder, where it now is, keeps the earlier movie and no partial one. When
// the user makes another folder at the old path, with a movie and a file at
// the partial movie's name, neither is renamed over the other or removed.
TEST_F(FailureTest, AFolderRenamedDuringTheRunKeepsOnlyTheEarlierMovie) {
    Describe(MulsrcText(160, 120, {{video, 0, kSecond}}, 44100, 2, {{tone, 0, kSecond}}));
    const std::string folder = dir.File("Exports"), moved = dir.File("Moved");
    for (bool remade : {false, true}) {
        for (const char* pipeline : {"0", "1"}) {
            SCOPED_TRACE(std::string(remade ? "another folder made at its path, " : "") +
                         (pipeline[0] == '1' ? "overlapped" : "one thread"));
            ASSERT_TRUE(CreateDirectoryW(testfiles::Wide(folder).c_str(), nullptr));
            ASSERT_TRUE(testfiles::WriteFileBytes(folder + "\\movie.mp4", "the earlier movie"));
            // At the first picture the movie's partial file is made and written.
            struct RenameAt : StopAt {
                std::string from, to;
                bool remake = false;
                bool renamed = false;
                int OnEvent(int type, void* data) override {
                    if (type == ENC_EVENT_VIDEO_PICTURE && !renamed) {
                        renamed = MoveFileW(testfiles::Wide(from).c_str(), testfiles::Wide(to).c_str());
                        if (renamed && remake) {
                            CreateDirectoryW(testfiles::Wide(from).c_str(), nullptr);
                            testfiles::WriteFileBytes(from + "\\movie.mp4", "the user's new movie");
                            testfiles::WriteFileBytes(from + "\\movie.mp4.qzpart", "the user's notes");
                        }
                    }
                    return StopAt::OnEvent(type, data);
                }
            } log;
            log.from = folder;
            log.to = moved;
            log.remake = remade;
            EXPECT_EQ(QZENC_ERR_OUTPUT,
                      RunExport(enctest::EngineOptions(xml, folder + "\\movie.mp4", 160, 120), pipeline, &log));
            EXPECT_TRUE(log.renamed);
            ASSERT_EQ(1u, log.failures.size());
            EXPECT_EQ("putting the movie in place", log.failures[0].first);
            EXPECT_FALSE(log.Has(ENC_EVENT_END));
            if (remade) {
                EXPECT_EQ("the user's new movie", testfiles::ReadFileBytes(folder + "\\movie.mp4"));
                EXPECT_EQ("the user's notes", testfiles::ReadFileBytes(folder + "\\movie.mp4.qzpart"));
                EXPECT_EQ(2, testfiles::CountEntries(testfiles::Wide(folder)));
                testfiles::RemoveTree(testfiles::Wide(folder));
            }
            EXPECT_FALSE(testfiles::PathExists(folder));
            EXPECT_EQ("the earlier movie", testfiles::ReadFileBytes(moved + "\\movie.mp4"));
            EXPECT_FALSE(testfiles::PathExists(moved + "\\movie.mp4.qzpart"));
            testfiles::RemoveTree(testfiles::Wide(moved));
        }
    }
}

// What the user keeps at the names the movie's partial file would take (the
// output's name with ".qzpart", then ".1.qzpart": a file, or a folder with a
// file in it) is never written, renamed or removed: the partial movie is
// made at the next free name, and the run ends as it would without them:
// finished (the movie in place), failed (the earlier movie cannot be
// replaced) or stopped, with its own partial file gone.
TEST_F(FailureTest, WhatStandsAtThePartialMoviesNamesIsKept) {
    Describe(MulsrcText(160, 120, {{video, 0, kSecond}}, 44100, 2, {{tone, 0, kSecond}}));
    const std::string first = movie + ".qzpart", second = movie + ".1.qzpart", ours = movie + ".2.qzpart";
    const std::string notes = "the user's notes", other("\0\x01the user's other file\xff", 24);
    enum class End { kFinished, kFailed, kStopped };
    const struct {
        const char* what;
        bool folderFirst;  // a folder at the first name, not a file
        End end;
    } cases[] = {
        {"finished", false, End::kFinished},
        {"failed", false, End::kFailed},
        {"stopped", false, End::kStopped},
        {"a folder at the first name, finished", true, End::kFinished},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testfiles::WriteFileBytes(movie, "the earlier movie"));
        const std::string firstFile = c.folderFirst ? first + "\\inside.txt" : first;
        if (c.folderFirst) {
            ASSERT_TRUE(CreateDirectoryW(testfiles::Wide(first).c_str(), nullptr));
        }
        ASSERT_TRUE(testfiles::WriteFileBytes(firstFile, notes));
        ASSERT_TRUE(testfiles::WriteFileBytes(second, other));
        struct Watch : StopAt {
            std::string part;
            bool partMade = false;
            int OnEvent(int type, void* data) override {
                if (type == ENC_EVENT_BEGIN)
                    partMade = testfiles::PathExists(part);
                return StopAt::OnEvent(type, data);
            }
        } log;
        log.part = ours;
        log.atPicture = c.end == End::kStopped ? 10 : -1;
        log.msPerPicture = 3;
        // Failed: another program has the earlier movie mapped, so it cannot
        // be replaced, which only the final rename finds.
        std::unique_ptr<mappedfile::MappedFile> mapped;
        if (c.end == End::kFailed) {
            mapped = std::make_unique<mappedfile::MappedFile>(testfiles::Wide(movie));
            ASSERT_TRUE(mapped->Ready());
        }
        int result = RunExport(enctest::EngineOptions(xml, movie, 160, 120), "1", &log);
        mapped.reset();

        EXPECT_TRUE(log.partMade) << "the partial movie was not made at the next free name";
        EXPECT_EQ(notes, testfiles::ReadFileBytes(firstFile));
        EXPECT_EQ(other, testfiles::ReadFileBytes(second));
        EXPECT_FALSE(testfiles::PathExists(ours));
        switch (c.end) {
        case End::kFinished:
            EXPECT_EQ(0, result);
            EXPECT_TRUE(log.Has(ENC_EVENT_END));
            EXPECT_TRUE(ProbeMedia(movie).video.present);
            EXPECT_TRUE(ProbeMedia(movie).audio.present);
            break;
        case End::kFailed:
            EXPECT_EQ(QZENC_ERR_OUTPUT, result);
            ASSERT_EQ(1u, log.failures.size());
            EXPECT_EQ("putting the movie in place", log.failures[0].first);
            EXPECT_EQ("the earlier movie", testfiles::ReadFileBytes(movie));
            break;
        case End::kStopped:
            EXPECT_TRUE(log.stopped);
            EXPECT_EQ(QZENC_ERR_STOPPED, result);
            EXPECT_EQ("the earlier movie", testfiles::ReadFileBytes(movie));
            break;
        }
        if (c.folderFirst)
            testfiles::RemoveTree(testfiles::Wide(first));
        else
            DeleteFileW(testfiles::Wide(first).c_str());
        DeleteFileW(testfiles::Wide(second).c_str());
    }
}

// When every name the partial movie may take (".qzpart", then ".1.qzpart" to
// ".99.qzpart") holds a file, the run fails at once at the output, before
// anything is written; every one of those files, and the earlier movie,
// stay as they were.
TEST_F(FailureTest, WhenEveryNameOfThePartialMovieIsTakenTheRunFails) {
    Describe(MulsrcText(160, 120, {{video, 0, kSecond}}, 44100, 2, {{tone, 0, kSecond}}));
    ASSERT_TRUE(testfiles::WriteFileBytes(movie, "the earlier movie"));
    std::vector<std::string> names = {movie + ".qzpart"};
    for (int i = 1; i < 100; i++)
        names.push_back(movie + "." + std::to_string(i) + ".qzpart");
    for (const std::string& name : names)
        ASSERT_TRUE(testfiles::WriteFileBytes(name, "kept: " + name));
    EventLog log;
    EXPECT_EQ(QZENC_ERR_OUTPUT, enctest::RunEncoder(enctest::EngineOptions(xml, movie, 160, 120), &log));
    ASSERT_EQ(1u, log.failures.size());
    EXPECT_EQ("output", log.failures[0].first);
    EXPECT_FALSE(log.Has(ENC_EVENT_OPEN));
    for (const std::string& name : names)
        EXPECT_EQ("kept: " + name, testfiles::ReadFileBytes(name));
    EXPECT_EQ("the earlier movie", testfiles::ReadFileBytes(movie));
    // Nothing else was made: the sources, the description, the movie and those files.
    EXPECT_EQ(int(names.size()) + 4, testfiles::CountEntries(testfiles::Wide(dir.Utf8())));
}

// A sound source served through a pipe by the test: a WAV header for 4
// seconds of a 440 Hz stereo tone at 44.1 kHz, then as much of it as Send is
// told, then Cut breaks the pipe as a failing disk or share would.
class PipedTone {
public:
    static constexpr double kSeconds = 4.0;

    explicit PipedTone(const char* tag)
        : name_(L"\\\\.\\pipe\\qzenc_tone_" + std::to_wstring(GetCurrentProcessId()) + testfiles::Wide(tag)) {
        pipe_ = CreateNamedPipeW(name_.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0,
                                 nullptr);
    }
    PipedTone(const PipedTone&) = delete;
    PipedTone& operator=(const PipedTone&) = delete;
    ~PipedTone() {
        // A sender still waiting for its reader is given one, so that it ends.
        if (!connected_) {
            HANDLE reader = CreateFileW(name_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            if (reader != INVALID_HANDLE_VALUE)
                CloseHandle(reader);
        }
        Cut();
        if (sender_.joinable())
            sender_.join();
        if (pipe_ != INVALID_HANDLE_VALUE)
            CloseHandle(pipe_);
    }

    bool Ready() const { return pipe_ != INVALID_HANDLE_VALUE; }
    std::string Path() const { return testfiles::Utf8(name_); }

    // Starts sending: waits for the reader, then the header and the first
    // `seconds` of the tone; sent() tells when all of it went through.
    void Send(double seconds) {
        sender_ = std::thread([this, seconds] {
            bool ok = ConnectNamedPipe(pipe_, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED;
            connected_ = true;
            if (!ok)
                return;
            std::string bytes = Wav(seconds);
            for (size_t at = 0; at < bytes.size();) {
                DWORD put = 0;
                if (!WriteFile(pipe_, bytes.data() + at, DWORD(std::min<size_t>(4096, bytes.size() - at)), &put,
                               nullptr))
                    return;
                at += put;
            }
            sent = true;
        });
    }

    void Cut() {
        if (pipe_ != INVALID_HANDLE_VALUE)
            DisconnectNamedPipe(pipe_);
    }

    std::atomic<bool> sent{false};

private:
    static std::string Wav(double seconds) {
        const int rate = 44100, channels = 2;
        uint32_t declared = uint32_t(kSeconds * rate) * channels * 2;
        auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
        auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
        std::string w = "RIFF" + u32(36 + declared) + "WAVEfmt " + u32(16) + u16(1) + u16(channels) + u32(rate) +
                        u32(rate * channels * 2) + u16(channels * 2) + u16(16) + "data" + u32(declared);
        for (int i = 0; i < int(seconds * rate); i++) {
            int16_t v = int16_t(16383 * sin(2 * 3.14159265358979 * 440 * i / rate));
            for (int c = 0; c < channels; c++)
                w += u16(uint16_t(v));
        }
        return w;
    }

    std::wstring name_;
    HANDLE pipe_ = INVALID_HANDLE_VALUE;
    std::atomic<bool> connected_{false};
    std::thread sender_;
};

// A source that fails in the middle of an export (the pipe it is read from
// breaks) is silence from there on, as a damaged file is: the export ends
// normally, both sides with it, whether the queue was full (the writer
// behind) or empty (the making side waiting in its read) when it broke.
TEST_F(FailureTest, ASourceThatFailsMidExport) {
    const struct {
        const char* what;
        bool queueFull;
        const char* pipeline;
    } cases[] = {{"queue full", true, "1"}, {"queue empty", false, "1"}, {"one thread", false, "0"}};
    std::string grey = dir.File("grey.mov");
    ASSERT_TRUE(MakeSolidVideoMov(grey, 160, 120, PipedTone::kSeconds, Rgb{128, 128, 128}));
    const int64_t length = int64_t(PipedTone::kSeconds * kSecond);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PipedTone source(c.pipeline[0] == '1' ? (c.queueFull ? "full" : "empty") : "serial");
        ASSERT_TRUE(source.Ready());
        Describe(MulsrcText(160, 120, {{grey, 0, length}}, 44100, 2, {{source.Path(), 0, length}}));
        DeleteFileW(testfiles::Wide(movie).c_str());

        // Queue full: the writer, held at its tenth picture until the making
        // side has filled the queue and waits, breaks the pipe itself. Queue
        // empty: the pipe breaks once the writer has had no picture for a
        // while, everything sent having been used. Should neither happen,
        // the pipe is broken after a generous wait so that the test ends.
        struct CutAt : StopAt {
            PipedTone* source = nullptr;
            bool full = false;
            std::atomic<bool> cut{false};
            std::atomic<int> pictures{0};
            int OnEvent(int type, void* data) override {
                if (type == ENC_EVENT_VIDEO_PICTURE && data) {
                    pictures++;
                    if (full && !cut && static_cast<EncoderVideoPicture*>(data)->pictureNumber >= 10) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(300));
                        source->Cut();
                        cut = true;
                    }
                }
                return StopAt::OnEvent(type, data);
            }
        } log;
        log.source = &source;
        log.full = c.queueFull;
        source.Send(c.queueFull ? 1.5 : 1.0);
        std::atomic<bool> returned{false}, stalled{false};
        std::thread cutter([&] {
            int quiet = 0, last = -1;
            for (int i = 0; i < 6000 && !returned && !log.cut; i++) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                int now = log.pictures;
                quiet = source.sent && now == last ? quiet + 1 : 0;
                last = now;
                if (!c.queueFull && quiet >= 30) {
                    source.Cut();
                    log.cut = true;
                }
            }
            if (!returned && !log.cut) {
                stalled = true;
                source.Cut();
            }
        });
        int result = RunExport(enctest::EngineOptions(xml, movie, 160, 120), c.pipeline, &log);
        returned = true;
        cutter.join();

        EXPECT_FALSE(stalled.load()) << "the export stalled before the pipe broke";
        EXPECT_EQ(0, result);
        EXPECT_TRUE(log.Has(ENC_EVENT_END));
        MediaInfo info = ProbeMedia(movie);
        EXPECT_NEAR(PipedTone::kSeconds, info.video.seconds, 0.1);
        EXPECT_NEAR(PipedTone::kSeconds, info.audio.seconds, 0.1);
        std::vector<std::vector<float>> early, late;
        int rate = 0;
        ASSERT_TRUE(AudioAt(movie, 0.1, 0.2, &early, &rate));
        ASSERT_TRUE(AudioAt(movie, 3.5, 0.25, &late, &rate));
        EXPECT_GT(ToneLevel(early[0], rate, 440), 0.3);
        EXPECT_LT(RmsLevel(late[0]), 0.01);
    }
}

}  // namespace

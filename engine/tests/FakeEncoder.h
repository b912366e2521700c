// A stand-in for the encoder library: records every call and option pair,
// keeps a copy of each description it is given while it runs, and reports
// the events it is told to.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "encoder/include/qzencoder2/IQZEnc2.h"
#include "engine/EncoderLibrary.h"
#include "tests/support/TestFiles.h"

// Read by Run under the log's mutex when it starts; set per test through FakeEncoderScope.
struct FakeEncoderPlan {
    int runResult = 0;
    bool blockUntilStop = false;   // Run waits for Stop (at most 20 s) and then fails
    bool holdInputsOpen = false;   // Run keeps its descriptions open, sharing no deletion, until it returns
    bool sendEvents = true;        // init, open, begin, progress, picture, end (end only on success)
    std::vector<int> extraEvents;  // types sent with a null data pointer after init
};

// One shared record for every fake instance. The mutex guards the vectors and the plan, and the
// atomics can be polled from the test thread while Run blocks on another.
struct FakeEncoderLog {
    std::mutex mutex;
    FakeEncoderPlan plan;
    std::vector<std::string> calls;  // "SetCallback", "Open", "Run", "Stop", "Close"
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<std::string> inputs;        // the "i" paths
    std::vector<std::string> descriptions;  // their bytes, read during Run ("" when missing)
    std::atomic<int> created{0};
    std::atomic<int> destroyed{0};
    std::atomic<int> stops{0};
    std::atomic<bool> running{false};
    // Manual-reset and created unset: Stop sets it, and it stays set until Reset, so a Run that
    // starts after Stop does not block.
    HANDLE stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);

    // Clears every record and the stop event so a new test starts with no calls, counts or
    // descriptions from an earlier one.
    void Reset(const FakeEncoderPlan& p) {
        std::lock_guard<std::mutex> lock(mutex);
        plan = p;
        calls.clear();
        options.clear();
        inputs.clear();
        descriptions.clear();
        created = 0;
        destroyed = 0;
        stops = 0;
        running = false;
        ResetEvent(stopEvent);
    }
    // Checks under the lock whether a call with this name was ever recorded, in any position.
    bool Called(const char* name) {
        std::lock_guard<std::mutex> lock(mutex);
        for (const std::string& c : calls)
            if (c == name)
                return true;
        return false;
    }
};

// A function-local static gives one log for the whole test process, which is why each scope must
// Reset it.
inline FakeEncoderLog& FakeLog() {
    static FakeEncoderLog log;
    return log;
}

class FakeEncoder final : public IQZEnc2 {
public:
    int GetVersion() override { return QZENC2_VERSION; }
    int Open() override { return Note("Open"); }
    // Every pair is kept in the order set, including repeats. Values for "i" are also collected as
    // the description paths.
    int SetOption(const char* key, const char* value) override {
        FakeEncoderLog& log = FakeLog();
        std::lock_guard<std::mutex> lock(log.mutex);
        log.options.emplace_back(key, value);
        if (std::string(key) == "i")
            log.inputs.push_back(value);
        return 0;
    }
    // Descriptions are copied at the start of Run, so they show the file bytes as the session
    // wrote them before any removal.
    int Run() override {
        Note("Run");
        FakeEncoderLog& log = FakeLog();
        FakeEncoderPlan plan;
        {
            std::lock_guard<std::mutex> lock(log.mutex);
            plan = log.plan;
            for (const std::string& input : log.inputs)
                log.descriptions.push_back(testfiles::ReadFileBytes(input, CP_ACP));
        }
        std::vector<HANDLE> held;
        // Read and write sharing without delete sharing: the session's attempts to remove these
        // files fail until the handles close at the end of Run.
        for (size_t i = 0; plan.holdInputsOpen && i < log.inputs.size(); i++)
            held.push_back(CreateFileW(testfiles::Wide(log.inputs[i], CP_ACP).c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
        // Set only after the copies and handles exist, so a test that sees it can rely on both.
        log.running = true;
        if (plan.sendEvents && callback) {
            callback->OnEvent(ENC_EVENT_INIT, nullptr);
            for (int type : plan.extraEvents)
                callback->OnEvent(type, nullptr);
            callback->OnEvent(ENC_EVENT_OPEN, nullptr);
            callback->OnEvent(ENC_EVENT_BEGIN, nullptr);
            EncoderProgressInfo info = {42, 65250000, 3294198, 0, 1957};
            callback->OnEvent(ENC_EVENT_PROGRESS, &info);
            uint8_t pixels[16] = {0x11, 0x22, 0x33, 0x44, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
            EncoderVideoPicture picture = {};
            picture.width = 2;
            picture.height = 2;
            picture.bitsPerPixel = 32;
            picture.pixels = pixels;
            picture.length = 16;
            callback->OnEvent(ENC_EVENT_VIDEO_PICTURE, &picture);
        }
        int result = plan.runResult;
        // Waits at most 20000 ms. The result is -1 whether Stop came or the wait timed out,
        // replacing runResult.
        if (plan.blockUntilStop) {
            WaitForSingleObject(log.stopEvent, 20000);
            result = -1;
        }
        // The final progress and END are sent only on success, so a failed run ends without an end
        // event.
        if (result == 0 && plan.sendEvents && callback) {
            EncoderProgressInfo done = {100, 3000000, 4096, 0, 90};
            callback->OnEvent(ENC_EVENT_PROGRESS, &done);
            callback->OnEvent(ENC_EVENT_END, nullptr);
        }
        for (HANDLE h : held)
            if (h != INVALID_HANDLE_VALUE)
                CloseHandle(h);
        log.running = false;
        return result;
    }
    // Counts each call and wakes a Run blocked in blockUntilStop.
    int Stop() override {
        Note("Stop");
        FakeLog().stops++;
        SetEvent(FakeLog().stopEvent);
        return 0;
    }
    int Close() override { return Note("Close"); }
    int SetCallback(IQZEnc2_CB* cb) override {
        callback = cb;
        return Note("SetCallback");
    }

    // Create and Destroy count instances so tests can check that every encoder made is also
    // destroyed.
    static IQZEnc2* Create() {
        FakeLog().created++;
        return new FakeEncoder();
    }
    static void Destroy(IQZEnc2* encoder) {
        FakeLog().destroyed++;
        delete static_cast<FakeEncoder*>(encoder);
    }

private:
    // Records the call in order under the log's mutex. Returning 0 means Open, Close and
    // SetCallback always report success.
    int Note(const char* name) {
        std::lock_guard<std::mutex> lock(FakeLog().mutex);
        FakeLog().calls.push_back(name);
        return 0;
    }

    IQZEnc2_CB* callback = nullptr;
};

// Puts the stand-in in place of the library for one test.
class FakeEncoderScope {
public:
    // Resets the log before installing the factory, so an encoder created under this scope reads
    // the new plan.
    explicit FakeEncoderScope(const FakeEncoderPlan& plan = FakeEncoderPlan()) {
        FakeLog().Reset(plan);
        SetEncoderFactory(&FakeEncoder::Create, &FakeEncoder::Destroy);
    }
    // Copying is deleted so the factory is cleared exactly once, when this scope ends.
    ~FakeEncoderScope() { SetEncoderFactory(nullptr, nullptr); }
    FakeEncoderScope(const FakeEncoderScope&) = delete;
    FakeEncoderScope& operator=(const FakeEncoderScope&) = delete;
};

#include "services/ZDMessageThread.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "services/tests/ServiceTestHelp.h"

using servicetest::WaitUntil;

// What the tests read of a message thread beyond its public face.
struct ZDMessageThreadTestAccess {
    static LONG_PTR UserValue(const ZDMessageThread& thread) { return thread.userValue; }
    static DWORD ThreadId(const ZDMessageThread& thread) { return thread.threadId.load(); }
    static int IdleCount(const ZDMessageThread& thread) { return thread.idleCount; }
};

// Array releases of one watched block are counted, to see which buffers the
// message thread frees.
namespace {
std::atomic<void*> g_watchedBlock{nullptr};
std::atomic<int> g_watchedFrees{0};
}  // namespace

// Out of line, so that the compiler pairs each new[] of the tests with its
// delete[] instead of with the malloc inside.
__attribute__((noinline)) void* operator new[](size_t size) {
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete[](void* block) noexcept {
    if (block && block == g_watchedBlock.load())
        g_watchedFrees++;
    std::free(block);
}

void operator delete[](void* block, size_t) noexcept { operator delete[](block); }

namespace {

// Records what reaches it, as text, on the message thread; stops the thread
// in its own destructor.
class RecordingThread : public ZDMessageThread {
public:
    explicit RecordingThread(bool win32Queue, std::vector<std::string>* sink = nullptr)
        : ZDMessageThread(false, win32Queue), log(sink ? sink : &ownLog) {}
    ~RecordingThread() override { Stop(); }

    std::vector<std::string>* log;
    std::atomic<int> messages{0};
    std::atomic<int> idleCountAtMessage{-1};

    int NextWait() { return NextIdleWait(); }

protected:
    int OnThreadStart() override {
        log->push_back("start");
        return 1;
    }
    void OnThreadEnd() override { log->push_back("end"); }
    void OnWake() override { log->push_back("wake"); }
    void OnMessage(const MSG& message) override {
        idleCountAtMessage = ZDMessageThreadTestAccess::IdleCount(*this);
        log->push_back(std::to_string(message.message - WM_APP) + ":" + std::to_string(message.wParam));
        messages++;
    }

private:
    std::vector<std::string> ownLog;
};

class QueueKinds : public ::testing::TestWithParam<bool> {};

}  // namespace

TEST_P(QueueKinds, PostBeforeStartFails) {
    RecordingThread thread(GetParam());
    EXPECT_FALSE(thread.Post(WM_APP, 1, 0));
    EXPECT_FALSE(thread.Post((const MSG*)nullptr));
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(ZDMessageThreadTestAccess::ThreadId(thread), 0u);
}

TEST_P(QueueKinds, MessagesBeforeQuitAreHandledInOrderBeforeTheEnd) {
    std::vector<std::string> log;
    RecordingThread thread(GetParam(), &log);
    ASSERT_TRUE(thread.Start());
    EXPECT_TRUE(thread.Start());  // already running
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_NE(ZDMessageThreadTestAccess::ThreadId(thread), 0u);
    std::vector<std::string> expected = {"start"};
    for (int i = 0; i < 40; i++) {
        ASSERT_TRUE(thread.Post(WM_APP + i % 3, (WPARAM)i, 0));
        expected.push_back(std::to_string(i % 3) + ":" + std::to_string(i));
        if (i == 20) {
            ASSERT_TRUE(thread.Post(UWM_THREAD_WAKE));
            expected.push_back("wake");
        }
    }
    thread.Stop();
    expected.push_back("end");
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.Post(WM_APP, 0, 0));  // stopped

    // A second start runs a new thread.
    log.clear();
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(thread.Post(WM_APP, 7, 0));
    thread.Stop();
    EXPECT_EQ(log, (std::vector<std::string>{"start", "0:7", "end"}));
}

TEST_P(QueueKinds, PostedFreeParamBufferIsFreedWithoutAnOperation) {
    RecordingThread thread(GetParam());
    ASSERT_TRUE(thread.Start());
    char* buffer = new char[32];
    g_watchedBlock = buffer;
    g_watchedFrees = 0;
    ASSERT_TRUE(thread.Post(UWM_THREAD_FREE_PARAM, (WPARAM)buffer, 0));
    ASSERT_TRUE(thread.Post(WM_APP, 1, 0));
    ASSERT_TRUE(WaitUntil([&] { return thread.messages.load() == 1; }));
    EXPECT_EQ(g_watchedFrees.load(), 1);
    thread.Stop();
    EXPECT_EQ(*thread.log, (std::vector<std::string>{"start", "0:1", "end"}));
    g_watchedBlock = nullptr;
}

TEST_P(QueueKinds, PostAfterTheThreadEndedFailsAndTheCallerKeepsTheBuffer) {
    RecordingThread thread(GetParam());
    ASSERT_TRUE(thread.Start());
    // The thread ends on its own quit message, before any Stop.
    ASSERT_TRUE(thread.Post(UWM_THREAD_QUIT));
    ASSERT_TRUE(WaitUntil([&] { return !thread.IsRunning(); }));
    char* buffer = new char[16];
    g_watchedBlock = buffer;
    g_watchedFrees = 0;
    EXPECT_FALSE(thread.Post(UWM_THREAD_FREE_PARAM, (WPARAM)buffer, 0));
    EXPECT_FALSE(thread.Post(WM_APP, 1, 0));
    thread.Stop();
    EXPECT_EQ(g_watchedFrees.load(), 0);
    EXPECT_EQ(*thread.log, (std::vector<std::string>{"start", "end"}));
    g_watchedBlock = nullptr;
    delete[] buffer;
}

INSTANTIATE_TEST_SUITE_P(OwnAndWin32, QueueKinds, ::testing::Values(false, true));

TEST(ZDMessageThreadTest, ForeignFreeParamMessageFreesNothing) {
    RecordingThread thread(true);
    ASSERT_TRUE(thread.Start());
    char* foreign = new char[32];
    g_watchedBlock = foreign;
    g_watchedFrees = 0;
    // As another process could: straight into the thread's queue.
    ASSERT_TRUE(
        PostThreadMessageW(ZDMessageThreadTestAccess::ThreadId(thread), UWM_THREAD_FREE_PARAM, (WPARAM)foreign, 0));
    ASSERT_TRUE(thread.Post(WM_APP, 2, 0));
    ASSERT_TRUE(WaitUntil([&] { return thread.messages.load() == 1; }));
    thread.Stop();
    EXPECT_EQ(g_watchedFrees.load(), 0);
    g_watchedBlock = nullptr;
    delete[] foreign;
}

TEST(ZDMessageThreadTest, Win32QueueIgnoresWmQuit) {
    RecordingThread thread(true);
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(PostThreadMessageW(ZDMessageThreadTestAccess::ThreadId(thread), WM_QUIT, 0, 0));
    ASSERT_TRUE(thread.Post(WM_APP, 3, 0));
    ASSERT_TRUE(WaitUntil([&] { return thread.messages.load() == 1; }));
    EXPECT_TRUE(thread.IsRunning());
    thread.Stop();
    EXPECT_EQ(*thread.log, (std::vector<std::string>{"start", "0:3", "end"}));
}

TEST(ZDMessageThreadTest, IdleBackOffGrowsToSixteenAndAMessageResetsIt) {
    RecordingThread idle(false);
    std::vector<int> waits;
    for (int i = 0; i < 18; i++)
        waits.push_back(idle.NextWait());
    std::vector<int> expected;
    for (int i = 0; i < 16; i++)
        expected.push_back(i);
    expected.push_back(16);
    expected.push_back(16);
    EXPECT_EQ(waits, expected);

    RecordingThread thread(false);
    ASSERT_TRUE(thread.Start());
    Sleep(300);  // long enough to reach the 16 ms step
    ASSERT_TRUE(thread.Post(WM_APP, 4, 0));
    ASSERT_TRUE(WaitUntil([&] { return thread.messages.load() == 1; }));
    EXPECT_EQ(thread.idleCountAtMessage.load(), 0);
}

namespace {

class TestDelegate : public ZDMessageThreadDelegate {
public:
    explicit TestDelegate(int startResult) : accept(startResult) {}
    int OnThreadStart(ZDMessageThread* thread) override {
        seenThread = thread;
        starts++;
        return accept;
    }
    void OnThreadEnd(ZDMessageThread* thread) override { ends++; }
    void OnWake(ZDMessageThread* thread) override { wakes++; }
    void OnMessage(ZDMessageThread* thread, const MSG& message) override {
        lastParam = message.lParam;
        messages++;
    }

    int accept;
    ZDMessageThread* seenThread = nullptr;
    std::atomic<int> starts{0}, ends{0}, wakes{0}, messages{0};
    std::atomic<LPARAM> lastParam{0};
};

}  // namespace

TEST(ZDMessageThreadTest, DelegateReceivesTheOperations) {
    TestDelegate delegate(1);
    ZDMessageThread thread(false, false);
    thread.SetDelegate(&delegate, 42);
    EXPECT_EQ(ZDMessageThreadTestAccess::UserValue(thread), 42);
    ASSERT_TRUE(thread.Start());
    EXPECT_EQ(delegate.seenThread, &thread);
    ASSERT_TRUE(thread.Post(UWM_THREAD_WAKE));
    ASSERT_TRUE(thread.Post(WM_APP, 0, 99));
    thread.Stop();
    EXPECT_EQ(delegate.starts.load(), 1);
    EXPECT_EQ(delegate.wakes.load(), 1);
    EXPECT_EQ(delegate.messages.load(), 1);
    EXPECT_EQ(delegate.lastParam.load(), 99);
    EXPECT_EQ(delegate.ends.load(), 1);
}

TEST(ZDMessageThreadTest, RefusedStartEndsTheThreadAtOnce) {
    for (bool win32 : {false, true}) {
        TestDelegate refusing(0);
        ZDMessageThread thread(false, win32);
        thread.SetDelegate(&refusing, 0);
        EXPECT_FALSE(thread.Start());
        EXPECT_TRUE(WaitUntil([&] { return !thread.IsRunning(); }));
        EXPECT_FALSE(thread.Post(WM_APP, 0, 0));
        EXPECT_EQ(refusing.ends.load(), 0);

        // Another start with a delegate that accepts runs.
        TestDelegate accepting(1);
        thread.SetDelegate(&accepting, 0);
        ASSERT_TRUE(thread.Start());
        ASSERT_TRUE(thread.Post(WM_APP, 0, 5));
        thread.Stop();
        EXPECT_EQ(accepting.messages.load(), 1);
        EXPECT_EQ(accepting.ends.load(), 1);
    }
}

TEST(ZDMessageThreadTest, SubclassStopsItsThreadBeforeItGoes) {
    std::vector<std::string> log;
    RecordingThread* thread = new RecordingThread(false, &log);
    ASSERT_TRUE(thread->Start());
    ASSERT_TRUE(thread->Post(WM_APP, 1, 0));
    delete thread;
    EXPECT_EQ(log, (std::vector<std::string>{"start", "0:1", "end"}));
}

namespace {

// Marks every message it receives by its wParam; the end lingers a moment,
// as a thread with work to finish would, which widens the stretch between
// taking the quit message and ending.
class MarkingDelegate : public ZDMessageThreadDelegate {
public:
    explicit MarkingDelegate(size_t capacity) : seen(capacity, 0) {}
    void OnThreadEnd(ZDMessageThread*) override { Sleep(3); }
    void OnMessage(ZDMessageThread*, const MSG& message) override {
        if (message.message == WM_APP && message.wParam < seen.size())
            seen[message.wParam]++;
        else
            strays++;
    }
    std::vector<int> seen;  // written on the message thread, read after Stop
    std::atomic<int> strays{0};
};

struct Poster {
    ZDMessageThread* thread;
    HANDLE go;
    WPARAM first;  // this poster's ids are first, first + 2, first + 4, ...
    WPARAM limit;
    std::vector<WPARAM> accepted;
};

DWORD WINAPI PostUntilRefused(LPVOID p) {
    Poster* poster = static_cast<Poster*>(p);
    WaitForSingleObject(poster->go, INFINITE);
    for (WPARAM id = poster->first; id < poster->limit; id += 2) {
        if (!poster->thread->Post(WM_APP, id, 0))
            break;
        poster->accepted.push_back(id);
    }
    return 0;
}

}  // namespace

// Posts racing with the thread's own quit: every post that reports success is
// delivered exactly once, whether it landed before or after the quit message.
TEST(ZDMessageThreadTest, PostRacingTheQuitIsDeliveredOrRefused) {
    for (bool win32 : {true, false}) {
        SCOPED_TRACE(win32 ? "Win32 queue" : "own queue");
        for (int round = 0; round < 40; round++) {
            SCOPED_TRACE(round);
            const WPARAM limit = 400000;
            MarkingDelegate delegate((size_t)limit);
            ZDMessageThread thread(false, win32);
            thread.SetDelegate(&delegate, 0);
            ASSERT_TRUE(thread.Start());
            Poster posters[2];
            HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
            HANDLE workers[2];
            for (int i = 0; i < 2; i++) {
                posters[i].thread = &thread;
                posters[i].go = go;
                posters[i].first = (WPARAM)i;
                posters[i].limit = limit;
                workers[i] = CreateThread(nullptr, 0, PostUntilRefused, &posters[i], 0, nullptr);
            }
            SetEvent(go);
            // Let the posters get going, then end the thread from inside while they post.
            Sleep(round % 4);
            ASSERT_TRUE(thread.Post(UWM_THREAD_QUIT));
            ASSERT_EQ(WaitForMultipleObjects(2, workers, TRUE, 120000), WAIT_OBJECT_0);
            for (HANDLE w : workers)
                CloseHandle(w);
            CloseHandle(go);
            thread.Stop();

            int lost = 0;
            for (const Poster& poster : posters) {
                for (WPARAM id : poster.accepted) {
                    if (delegate.seen[id] != 1)
                        lost++;
                }
            }
            EXPECT_EQ(lost, 0);
            EXPECT_EQ(delegate.strays.load(), 0);
            if (lost)
                return;
        }
    }
}

namespace {

// Stops its own thread from the thread's end, as a delegate that winds its
// thread up may.
class StoppingDelegate : public ZDMessageThreadDelegate {
public:
    void OnThreadEnd(ZDMessageThread* thread) override {
        thread->Stop();
        endReturned = true;
    }
    std::atomic<bool> endReturned{false};
};

}  // namespace

// Stop on the thread itself returns without waiting, also once the thread has
// taken its quit message and closed its queue.
TEST(ZDMessageThreadTest, StopFromTheThreadsOwnEndDoesNotWaitForItself) {
    for (bool win32 : {false, true}) {
        StoppingDelegate delegate;
        // Kept when the thread hangs: its destructor would wait for ever.
        ZDMessageThread* thread = new ZDMessageThread(false, win32);
        thread->SetDelegate(&delegate, 0);
        ASSERT_TRUE(thread->Start());
        ASSERT_TRUE(thread->Post(UWM_THREAD_QUIT));
        bool ended = WaitUntil([&] { return delegate.endReturned.load() && !thread->IsRunning(); }, 10000);
        EXPECT_TRUE(ended) << (win32 ? "Win32 queue" : "own queue");
        if (!ended)
            continue;
        EXPECT_FALSE(thread->Post(WM_APP, 0, 0));
        delete thread;
    }
}

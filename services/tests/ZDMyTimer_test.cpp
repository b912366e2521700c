#include "services/ZDMyTimer.h"
#include "services/ZDAfterDelay.h"
#include "services/TimerWindowClass.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "services/tests/ServiceTestHelp.h"

using servicetest::PumpMessages;
using servicetest::WaitUntil;

// What the tests reach of the timers beyond their public face.
struct ZDMyTimerTestAccess {
    static bool IsRunning(const ZDMyTimer& timer) { return timer.IsRunning(); }
    static size_t CallbackTimerCount() { return ZDMyTimer::CallbackTimerCount(); }
    static void SetTickSource(ZDMyTimer::TickSource source) { ZDMyTimer::SetTickSource(source); }
};

namespace {

void Count(void* counter) { static_cast<std::atomic<int>*>(counter)->fetch_add(1); }

// A window of the timer window class on the test's thread.
class TimerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitTimerWindowClass(GetModuleHandleW(nullptr), 0), 1);
        window = MakeWindow();
        ASSERT_TRUE(window != nullptr);
    }
    void TearDown() override {
        if (window)
            DestroyWindow(window);
    }

    static HWND MakeWindow() {
        return CreateWindowExW(0, L"Timer_WindowClass", L"timers", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    }

    // Timer messages for this window per timer id, pumped for about ms.
    void CountTimerMessages(DWORD ms, std::map<WPARAM, int>& counts) {
        PumpMessages(ms, [&](const MSG& msg) {
            if (msg.hwnd == window && msg.message == ZDMyTimer::TimerMessage())
                counts[msg.wParam]++;
        });
    }

    HWND window = nullptr;
};

}  // namespace

TEST(ZDMyTimerTest, CallbackTimersFireAtTheirIntervalsUntilStopped) {
    std::atomic<int> fast{0}, slow{0};
    ZDMyTimer fastTimer, slowTimer;
    EXPECT_FALSE(fastTimer.Start());  // not registered yet
    EXPECT_FALSE(fastTimer.Stop());
    ASSERT_TRUE(fastTimer.SetCallback(Count, &fast, 40));
    EXPECT_FALSE(fastTimer.SetCallback(Count, &fast, 40));  // once only
    ASSERT_TRUE(slowTimer.SetCallback(Count, &slow, 150));
    EXPECT_TRUE(fastTimer.Start());
    EXPECT_TRUE(slowTimer.Start());
    EXPECT_TRUE(ZDMyTimerTestAccess::IsRunning(fastTimer));

    Sleep(800);
    EXPECT_TRUE(fastTimer.Stop());
    EXPECT_TRUE(slowTimer.Stop());
    int fastCount = fast.load(), slowCount = slow.load();
    // About 20 and 5; wine's timing is loose.
    EXPECT_GE(fastCount, 5);
    EXPECT_LE(fastCount, 40);
    EXPECT_GE(slowCount, 2);
    EXPECT_LE(slowCount, 12);
    EXPECT_GE(fastCount, slowCount);

    // Callbacks run under the service's lock, so none comes after Stop.
    Sleep(300);
    EXPECT_EQ(fast.load(), fastCount);
    EXPECT_EQ(slow.load(), slowCount);
    EXPECT_FALSE(ZDMyTimerTestAccess::IsRunning(fastTimer));
}

TEST(ZDMyTimerTest, RemovedCallbackTimerNoLongerFires) {
    std::atomic<int> count{0};
    ZDMyTimer timer;
    size_t before = ZDMyTimerTestAccess::CallbackTimerCount();
    ASSERT_TRUE(timer.SetCallback(Count, &count, 20));
    EXPECT_EQ(ZDMyTimerTestAccess::CallbackTimerCount(), before + 1);
    timer.Start();
    ASSERT_TRUE(WaitUntil([&] { return count.load() >= 2; }));
    EXPECT_TRUE(ZDMyTimer::RemoveCallbackTimer(&timer));
    EXPECT_FALSE(ZDMyTimer::RemoveCallbackTimer(&timer));
    EXPECT_FALSE(ZDMyTimer::RemoveCallbackTimer(nullptr));
    EXPECT_EQ(ZDMyTimerTestAccess::CallbackTimerCount(), before);
    int fired = count.load();
    Sleep(200);
    EXPECT_EQ(count.load(), fired);
}

namespace {

// Three timers due together in registration order A, B, C. A's first call
// creates and starts a new timer, removes itself and deletes B, which comes
// after it in the same pass; C deletes itself on its third call.
struct MidPassScene {
    ZDMyTimer* a = new ZDMyTimer();
    ZDMyTimer* b = new ZDMyTimer();
    ZDMyTimer* c = new ZDMyTimer();
    ZDMyTimer* added = nullptr;
    std::atomic<int> aCalls{0}, bCalls{0}, cCalls{0}, addedCalls{0};
    std::atomic<bool> cDeleted{false};
    size_t countSeenInCallback = 0;

    static void OnA(void* p) {
        MidPassScene* s = static_cast<MidPassScene*>(p);
        s->aCalls++;
        s->countSeenInCallback = ZDMyTimerTestAccess::CallbackTimerCount();
        s->added = new ZDMyTimer();
        s->added->SetCallback(Count, &s->addedCalls, 20);
        s->added->Start();
        ZDMyTimer::RemoveCallbackTimer(s->a);
        delete s->b;
        s->b = nullptr;
    }
    static void OnB(void* p) { static_cast<MidPassScene*>(p)->bCalls++; }
    static void OnC(void* p) {
        MidPassScene* s = static_cast<MidPassScene*>(p);
        if (++s->cCalls == 3) {
            delete s->c;
            s->c = nullptr;
            s->cDeleted = true;
        }
    }
};

// The service's clock stands still at the held tick while one is held.
std::atomic<DWORD> g_heldTick{0};
std::atomic<bool> g_tickHeld{false};
DWORD HeldTicks() { return g_tickHeld.load() ? g_heldTick.load() : GetTickCount(); }

}  // namespace

TEST(ZDMyTimerTest, CallbackMayRemoveAndDeleteTimersMidPass) {
    MidPassScene s;
    size_t before = ZDMyTimerTestAccess::CallbackTimerCount();
    ASSERT_TRUE(s.a->SetCallback(MidPassScene::OnA, &s, 30));
    ASSERT_TRUE(s.b->SetCallback(MidPassScene::OnB, &s, 30));
    ASSERT_TRUE(s.c->SetCallback(MidPassScene::OnC, &s, 30));
    // All three are due at one tick, however late this thread gets to start
    // the next: A cannot run (and delete B) before B has been started.
    g_heldTick = GetTickCount();
    g_tickHeld = true;
    ZDMyTimerTestAccess::SetTickSource(HeldTicks);
    s.a->Start();
    s.b->Start();
    s.c->Start();
    g_tickHeld = false;

    ASSERT_TRUE(WaitUntil([&] { return s.cDeleted.load() && s.addedCalls.load() >= 2; }));
    Sleep(150);
    EXPECT_EQ(s.aCalls.load(), 1);
    EXPECT_EQ(s.bCalls.load(), 0);  // deleted before its turn in A's pass
    EXPECT_EQ(s.cCalls.load(), 3);  // its own deletion ended it
    EXPECT_EQ(s.countSeenInCallback, before + 3);
    EXPECT_EQ(ZDMyTimerTestAccess::CallbackTimerCount(), before + 1);  // only the added timer is left

    delete s.added;
    delete s.a;
    ZDMyTimerTestAccess::SetTickSource(nullptr);
    EXPECT_EQ(ZDMyTimerTestAccess::CallbackTimerCount(), before);
}

namespace {

// The tick count starts 60 ms before the 32-bit wrap.
DWORD g_wrapBase = 0;
DWORD NearWrapTicks() { return 0xFFFFFFFFu - 60 + (GetTickCount() - g_wrapBase); }

}  // namespace

TEST(ZDMyTimerTest, TimersKeepFiringAcrossTheTickWrap) {
    g_wrapBase = GetTickCount();
    ZDMyTimerTestAccess::SetTickSource(NearWrapTicks);
    std::atomic<int> count{0};
    {
        ZDMyTimer timer;
        ASSERT_TRUE(timer.SetCallback(Count, &count, 40));
        timer.Start();
        Sleep(800);
        timer.Stop();
    }
    ZDMyTimerTestAccess::SetTickSource(nullptr);
    // About 20: it neither stalls after the wrap nor fires on every pass.
    EXPECT_GE(count.load(), 5);
    EXPECT_LE(count.load(), 40);
}

TEST(ZDMyTimerTest, SetIntervalBringsTheDueTimeForward) {
    std::atomic<int> count{0};
    ZDMyTimer timer;
    ASSERT_TRUE(timer.SetCallback(Count, &count, 100000));
    timer.Start();
    Sleep(100);
    EXPECT_EQ(count.load(), 0);
    timer.SetInterval(20);
    EXPECT_TRUE(WaitUntil([&] { return count.load() >= 3; }));
}

TEST(ZDAfterDelayTest, RunsOnceThenReleasesItsTimer) {
    EXPECT_FALSE(ZDAfterDelay::Perform(nullptr, nullptr, 10));

    std::atomic<int> count{0};
    size_t before = ZDMyTimerTestAccess::CallbackTimerCount();
    ASSERT_TRUE(ZDAfterDelay::Perform(Count, &count, 50));
    EXPECT_EQ(ZDMyTimerTestAccess::CallbackTimerCount(), before + 1);
    ASSERT_TRUE(WaitUntil([&] { return count.load() == 1; }));
    EXPECT_TRUE(WaitUntil([&] { return ZDMyTimerTestAccess::CallbackTimerCount() == before; }));
    Sleep(200);
    EXPECT_EQ(count.load(), 1);
}

TEST_F(TimerWindowTest, WindowTimersPostTheTimerMessage) {
    EXPECT_NE(ZDMyTimer::TimerMessage(), 0u);
    EXPECT_EQ(ZDMyTimer::TimerMessage(),
              RegisterWindowMessageA("UWM_TIMER_MSG-{F57C90D5_EC7C_158A_AD22_015F293A5FC0}"));
    EXPECT_EQ(InitTimerWindowClass(GetModuleHandleW(nullptr), 5), 1);  // registered once, still 1

    ZDMyTimer fast, slow;
    ASSERT_EQ(fast.SetWindow(window, 3, 40), 3);
    ASSERT_EQ(slow.SetWindow(window, 4, 150), 4);
    fast.Start();
    slow.Start();
    std::map<WPARAM, int> counts;
    CountTimerMessages(800, counts);
    fast.Stop();
    slow.Stop();
    EXPECT_GE(counts[3], 5);
    EXPECT_LE(counts[3], 40);
    EXPECT_GE(counts[4], 2);
    EXPECT_LE(counts[4], 12);
    EXPECT_EQ(counts.size(), 2u);
}

TEST_F(TimerWindowTest, SetWindowSearchesAFreeId) {
    ZDMyTimer seven, twelve, askSeven, askEight, noWindow, deadWindow;
    ASSERT_EQ(seven.SetWindow(window, 7, 1000), 7);
    ASSERT_EQ(twelve.SetWindow(window, 12, 1000), 12);
    EXPECT_EQ(askSeven.SetWindow(window, 7, 1000), 13);
    EXPECT_EQ(askEight.SetWindow(window, 8, 1000), 8);
    EXPECT_EQ(askSeven.SetWindow(window, 30, 1000), 13);  // registered: keeps its id
    EXPECT_EQ(noWindow.SetWindow(nullptr, 7, 1000), -1);
    EXPECT_EQ(deadWindow.SetWindow((HWND)(INT_PTR)0x7654, 7, 1000), -1);
    EXPECT_FALSE(noWindow.Start());

    // Another window's ids are its own.
    HWND other = MakeWindow();
    ASSERT_TRUE(other != nullptr);
    ZDMyTimer elsewhere;
    EXPECT_EQ(elsewhere.SetWindow(other, 7, 1000), 7);
    EXPECT_TRUE(ZDMyTimer::RemoveWindowTimers(other));
    DestroyWindow(other);
}

TEST_F(TimerWindowTest, RemoveWindowTimersStopsTheirMessages) {
    ZDMyTimer first, second;
    ASSERT_EQ(first.SetWindow(window, 1, 20), 1);
    ASSERT_EQ(second.SetWindow(window, 2, 20), 2);
    first.Start();
    second.Start();
    std::map<WPARAM, int> counts;
    CountTimerMessages(200, counts);
    EXPECT_GT(counts[1] + counts[2], 0);

    EXPECT_TRUE(ZDMyTimer::RemoveWindowTimers(window));
    EXPECT_FALSE(ZDMyTimer::RemoveWindowTimers(window));  // none left
    EXPECT_FALSE(ZDMyTimer::RemoveWindowTimers(nullptr));
    counts.clear();
    CountTimerMessages(30, counts);  // what was already posted
    counts.clear();
    CountTimerMessages(250, counts);
    EXPECT_TRUE(counts.empty());
}

TEST_F(TimerWindowTest, TimerOfADestroyedWindowIsDroppedQuietly) {
    std::atomic<int> count{0};
    ZDMyTimer windowTimer, callbackTimer;
    ASSERT_EQ(windowTimer.SetWindow(window, 1, 20), 1);
    windowTimer.Start();
    DestroyWindow(window);
    window = nullptr;
    // The service goes on serving other timers.
    ASSERT_TRUE(callbackTimer.SetCallback(Count, &count, 20));
    callbackTimer.Start();
    EXPECT_TRUE(WaitUntil([&] { return count.load() >= 5; }));
}

// A child process exits while callback timers are due on every pass. The
// service ends before the process does: by the time the objects made before
// it are destroyed, its worker's thread is gone and no callback runs. A worker
// still ending while the process ends can crash the process at its exit.
TEST(ZDMyTimerExitTest, ProcessExitsCleanlyWhileTimersRun) {
    servicetest::ExpectThreadsEndBeforeExit("timers-at-exit", 8);
}

#include "services/ZDHighTimer.h"
#include "services/ZDThreadTimer.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>

#include "services/tests/ServiceTestHelp.h"

using servicetest::WaitUntil;

// What the tests read of a multimedia timer beyond its public face.
struct ZDHighTimerTestAccess {
    static bool IsStarted(const ZDHighTimer& timer) { return timer.IsStarted(); }
    static bool UsesPerformanceCounter(const ZDHighTimer& timer) { return timer.usePerformanceCounter; }
};

namespace {

// Counts ticks; a tick stays "inside" for a moment so that a kill that does
// not wait for it would be seen.
struct TickProbe {
    std::atomic<int> ticks{0};
    std::atomic<bool> inside{false};

    static void OnTick(void* p) {
        TickProbe* probe = static_cast<TickProbe*>(p);
        probe->inside = true;
        Sleep(2);
        probe->ticks++;
        probe->inside = false;
    }
};

class ZDHighTimerModes : public ::testing::TestWithParam<bool> {};

}  // namespace

TEST_P(ZDHighTimerModes, TicksAtItsPeriodAndStopsSynchronously) {
    ZDHighTimer timer(GetParam());
    EXPECT_EQ(ZDHighTimerTestAccess::UsesPerformanceCounter(timer), GetParam());
    TickProbe probe;
    EXPECT_EQ(timer.Start(10, 1), -2);  // no callback yet
    EXPECT_FALSE(ZDHighTimerTestAccess::IsStarted(timer));

    EXPECT_EQ(timer.SetCallback(TickProbe::OnTick, &probe), 0);
    ASSERT_EQ(timer.Start(20, 1), 0);
    EXPECT_TRUE(ZDHighTimerTestAccess::IsStarted(timer));
    Sleep(600);
    EXPECT_EQ(timer.Stop(), 0);
    EXPECT_FALSE(ZDHighTimerTestAccess::IsStarted(timer));
    // Once Stop has returned no tick is in progress and none follows.
    EXPECT_FALSE(probe.inside.load());
    int ticks = probe.ticks.load();
    EXPECT_GE(ticks, 5);  // about 30
    EXPECT_LE(ticks, 60);
    Sleep(150);
    EXPECT_EQ(probe.ticks.load(), ticks);

    // A restart begins a fresh count of whole periods.
    ASSERT_EQ(timer.Start(10, 1), 0);
    EXPECT_TRUE(WaitUntil([&] { return probe.ticks.load() >= ticks + 5; }));
    timer.Reset();
    EXPECT_FALSE(probe.inside.load());
    EXPECT_EQ(timer.Start(10, 1), -2);  // Reset forgot the callback
}

INSTANTIATE_TEST_SUITE_P(MillisecondsAndCounter, ZDHighTimerModes, ::testing::Values(false, true));

TEST(ZDHighTimerTest, RefusedEventIsAFailure) {
    TickProbe probe;
    ZDHighTimer timer(true);
    timer.SetCallback(TickProbe::OnTick, &probe);
    EXPECT_LT(timer.Start(0, 1), 0);  // the multimedia timer refuses a period of 0
    EXPECT_FALSE(ZDHighTimerTestAccess::IsStarted(timer));
    EXPECT_EQ(timer.Start(15, 1), 0);
}

TEST(ZDHighTimerTest, DestructionWaitsForATickInProgress) {
    TickProbe probe;
    for (int i = 0; i < 5; i++) {
        {
            ZDHighTimer timer(i % 2 == 0);
            timer.SetCallback(TickProbe::OnTick, &probe);
            ASSERT_EQ(timer.Start(1, 1), 0);
            Sleep(30);
        }
        EXPECT_FALSE(probe.inside.load());
    }
    int ticks = probe.ticks.load();
    Sleep(50);
    EXPECT_EQ(probe.ticks.load(), ticks);
}

namespace {

struct StartRace {
    ZDHighTimer* timer;
    HANDLE go;
    int starts;
    std::atomic<int> failures{0};
};

DWORD WINAPI StartRepeatedly(LPVOID p) {
    StartRace* race = static_cast<StartRace*>(p);
    WaitForSingleObject(race->go, INFINITE);
    for (int i = 0; i < race->starts; i++) {
        if (race->timer->Start(1, 1) != 0)
            race->failures++;
    }
    return 0;
}

}  // namespace

// Starts from two threads at once leave one event at most: after Stop no tick
// follows, and the timer can be deleted without a tick reaching it later.
TEST(ZDHighTimerTest, ConcurrentStartsLeaveNoEventBehind) {
    // A round catches a start that leaves its event behind about every other
    // time; twenty rounds make a miss unlikely.
    for (int round = 0; round < 20; round++) {
        SCOPED_TRACE(round);
        // Kept on the heap and left alive when the check fails: an event left
        // behind would go on ticking into them.
        TickProbe* probe = new TickProbe();
        ZDHighTimer* timer = new ZDHighTimer(round % 2 == 1);
        timer->SetCallback([](void* p) { static_cast<TickProbe*>(p)->ticks++; }, probe);
        StartRace race;
        race.timer = timer;
        race.go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        race.starts = 300;
        HANDLE threads[2];
        for (HANDLE& t : threads)
            t = CreateThread(nullptr, 0, StartRepeatedly, &race, 0, nullptr);
        SetEvent(race.go);
        ASSERT_EQ(WaitForMultipleObjects(2, threads, TRUE, 120000), WAIT_OBJECT_0);
        for (HANDLE t : threads)
            CloseHandle(t);
        CloseHandle(race.go);
        EXPECT_EQ(race.failures.load(), 0);
        EXPECT_TRUE(ZDHighTimerTestAccess::IsStarted(*timer));
        EXPECT_TRUE(WaitUntil([&] { return probe->ticks.load() > 0; }));

        timer->Stop();
        int ticks = probe->ticks.load();
        Sleep(100);  // a 1 ms event left behind would tick about 100 times
        int after = probe->ticks.load();
        EXPECT_EQ(after, ticks);
        if (after != ticks)
            return;
        delete timer;
        delete probe;
    }
}

TEST(ZDHighTimerTest, SecondsToCountsUsesTheCounterFrequency) {
    LARGE_INTEGER frequency;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    ZDHighTimer timer(true);
    EXPECT_EQ(timer.SecondsToCounts(1.0), frequency.QuadPart);
    EXPECT_EQ(timer.SecondsToCounts(0.5), frequency.QuadPart / 2);
    EXPECT_EQ(timer.SecondsToCounts(0), 0);
}

namespace {

struct ThreadTimerProbe {
    std::atomic<int> ticks{0};
    std::atomic<DWORD> threadId{0};
    std::atomic<HANDLE> release{nullptr};  // when set, a tick waits for it

    static void OnTick(ZDThreadTimer* timer) {
        ThreadTimerProbe* probe = static_cast<ThreadTimerProbe*>(timer->GetContext());
        probe->threadId = GetCurrentThreadId();
        probe->ticks++;
        if (HANDLE release = probe->release.load())
            WaitForSingleObject(release, 5000);
    }
};

}  // namespace

TEST(ZDThreadTimerTest, StartStopQuitAndASecondCreate) {
    ThreadTimerProbe probe;
    ZDThreadTimer timer;
    EXPECT_FALSE(timer.Start());  // before Create
    EXPECT_FALSE(timer.Stop());
    EXPECT_FALSE(timer.IsRunning());

    ASSERT_TRUE(timer.Create(ThreadTimerProbe::OnTick, &probe, 30));
    EXPECT_TRUE(timer.Create(ThreadTimerProbe::OnTick, &probe, 30));  // already created
    EXPECT_FALSE(timer.IsRunning());
    Sleep(100);
    EXPECT_EQ(probe.ticks.load(), 0);  // created, not running

    ASSERT_TRUE(timer.Start());
    EXPECT_TRUE(timer.IsRunning());
    Sleep(600);
    EXPECT_TRUE(timer.Stop());
    EXPECT_FALSE(timer.IsRunning());
    int ticks = probe.ticks.load();
    EXPECT_GE(ticks, 5);  // about 20
    EXPECT_LE(ticks, 40);
    EXPECT_NE(probe.threadId.load(), GetCurrentThreadId());
    Sleep(100);  // a tick that had begun before Stop
    ticks = probe.ticks.load();
    Sleep(200);
    EXPECT_EQ(probe.ticks.load(), ticks);

    EXPECT_TRUE(timer.Quit(2000));
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_FALSE(timer.Start());  // quit: no longer created

    ThreadTimerProbe second;
    ASSERT_TRUE(timer.Create(ThreadTimerProbe::OnTick, &second, 20));
    ASSERT_TRUE(timer.Start());
    EXPECT_TRUE(WaitUntil([&] { return second.ticks.load() >= 3; }));
    EXPECT_NE(second.threadId.load(), probe.threadId.load());
    EXPECT_TRUE(timer.Quit(0));
}

TEST(ZDThreadTimerTest, QuitThatTimesOutKeepsTheThreadUntilItEnds) {
    ThreadTimerProbe probe;
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    probe.release = release;
    ZDThreadTimer timer;
    ASSERT_TRUE(timer.Create(ThreadTimerProbe::OnTick, &probe, 10));
    timer.Start();
    ASSERT_TRUE(WaitUntil([&] { return probe.ticks.load() == 1; }));

    EXPECT_FALSE(timer.Quit(50));  // the tick still blocks the thread
    EXPECT_FALSE(timer.IsRunning());
    SetEvent(release);
    EXPECT_TRUE(timer.Quit(2000));
    EXPECT_EQ(probe.ticks.load(), 1);

    // Ready for another Create, also straight after a timed-out Quit.
    ResetEvent(release);
    ASSERT_TRUE(timer.Create(ThreadTimerProbe::OnTick, &probe, 10));
    timer.Start();
    ASSERT_TRUE(WaitUntil([&] { return probe.ticks.load() == 2; }));
    EXPECT_FALSE(timer.Quit(20));
    SetEvent(release);
    ASSERT_TRUE(timer.Create(ThreadTimerProbe::OnTick, &probe, 10));
    probe.release = nullptr;
    timer.Start();
    EXPECT_TRUE(WaitUntil([&] { return probe.ticks.load() >= 4; }));
    EXPECT_TRUE(timer.Quit(0));
    CloseHandle(release);
}

namespace {

struct SelfDestroying {
    std::atomic<int> ticks{0};
    static void OnTick(ZDThreadTimer* timer) {
        SelfDestroying* s = static_cast<SelfDestroying*>(timer->GetContext());
        if (++s->ticks == 2)
            ZDThreadTimer::DestroyLater(timer, true);
    }
};

}  // namespace

TEST(ZDThreadTimerTest, DestroyLaterEndsATimerFromItsOwnCallback) {
    EXPECT_FALSE(ZDThreadTimer::DestroyLater(nullptr, true));

    SelfDestroying s;
    ZDThreadTimer* timer = new ZDThreadTimer();
    ASSERT_TRUE(timer->Create(SelfDestroying::OnTick, &s, 10));
    timer->Start();
    ASSERT_TRUE(WaitUntil([&] { return s.ticks.load() >= 2; }));
    Sleep(400);  // the timer is deleted 100 ms after the call
    EXPECT_EQ(s.ticks.load(), 2);

    ZDThreadTimer kept;
    ASSERT_TRUE(kept.Create(SelfDestroying::OnTick, &s, 10));
    kept.Start();
    EXPECT_TRUE(ZDThreadTimer::DestroyLater(&kept, false));  // stops only
    EXPECT_FALSE(kept.IsRunning());
    EXPECT_TRUE(kept.Start());
}

// A child process exits while a periodic timer ticks on its own thread and a
// message thread is kept busy. Their owners are destroyed at exit and end
// their threads first: afterwards neither thread is left and nothing calls in.
TEST(ZDThreadTimerExitTest, OwnersEndTheirThreadsBeforeTheProcessEnds) {
    servicetest::ExpectThreadsEndBeforeExit("threads-at-exit", 5);
}

/*
 * Tests ZDThread, the owner of one thread handle: its runtime-style and Win32-style starts,
 * suspended starts and Resume, Wait, moving, Release, detached starts and failed starts. Each test
 * hands its thread a Probe that records what the thread saw of its owner and then blocks on a
 * manual-reset event until the test sets it. TearDown sets that event and waits for any thread
 * that ran to finish, so the probe is never destroyed while a thread still uses it.
 */
#include "services/ZDThread.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <utility>

#include "services/tests/ServiceTestHelp.h"

using servicetest::WaitUntil;

namespace {

// Upper bound for every wait, so a thread that hangs fails the test instead of blocking the run.
const DWORD kWatchdogMs = 10000;

// A thread that records what it saw of its owner and ends when released.
struct Probe {
    // When null, the thread skips the checks of its owner and only waits for release.
    ZDThread* owner = nullptr;
    HANDLE release = nullptr;  // manual-reset
    std::atomic<bool> ran{false};
    std::atomic<bool> sawItsHandle{false};
    // True when the thread's call to Wait on its own owner returned false.
    std::atomic<bool> ownWaitRefused{false};
    std::atomic<bool> done{false};
};

// Returns 42 after release; Win32ProbeProc adds 1, so the exit code shows which form of start ran
// the thread.
unsigned __stdcall ProbeProc(void* param) {
    Probe* probe = static_cast<Probe*>(param);
    probe->ran = true;
    // These checks run inside the thread, so they prove the handle and id were stored on the owner
    // before the thread's first instruction.
    if (probe->owner) {
        probe->sawItsHandle = probe->owner->Handle() != nullptr && probe->owner->Id() == GetCurrentThreadId() &&
                              probe->owner->IsCurrentThread();
        probe->ownWaitRefused = !probe->owner->Wait();
    }
    WaitForSingleObject(probe->release, INFINITE);
    probe->done = true;
    return 42;
}

// The same probe as a procedure of Win32's form.
DWORD WINAPI Win32ProbeProc(void* param) { return ProbeProc(param) + 1; }

class ZDThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Manual reset and initially unsignaled: one SetEvent releases the thread and stays set.
        probe.release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ASSERT_TRUE(probe.release != nullptr);
    }
    void TearDown() override {
        SetEvent(probe.release);
        // Every probe thread ends before the probe goes.
        EXPECT_TRUE(WaitUntil([&] { return !probe.ran || probe.done; }, kWatchdogMs));
        CloseHandle(probe.release);
    }

    Probe probe;
};

}  // namespace

// Both suspended starts: the runtime's thread form and Win32's.
TEST_F(ZDThreadTest, SuspendedStartRunsOnlyOnResumeAndTheHandleIsStoredBefore) {
    const struct {
        const char* what;
        bool (*start)(ZDThread& thread, Probe* probe);
        DWORD exitCode;  // the procedure's result
    } starts[] = {
        {"StartSuspended", [](ZDThread& t, Probe* p) { return t.StartSuspended(ProbeProc, p); }, 42},
        {"CreateSuspended", [](ZDThread& t, Probe* p) { return t.CreateSuspended(Win32ProbeProc, p); }, 43},
    };
    for (const auto& c : starts) {
        SCOPED_TRACE(c.what);
        // The previous pass left the event set, so it is cleared before the next thread is
        // started.
        ResetEvent(probe.release);
        probe.ran = probe.sawItsHandle = probe.ownWaitRefused = probe.done = false;
        ZDThread thread;
        probe.owner = &thread;
        ASSERT_TRUE(c.start(thread, &probe));
        ASSERT_TRUE(thread);
        EXPECT_NE(thread.Id(), 0u);
        EXPECT_FALSE(thread.IsCurrentThread());
        // Suspended once: its count goes from 1 to 2 and back.
        EXPECT_EQ(SuspendThread(thread.Handle()), 1u);
        EXPECT_EQ(ResumeThread(thread.Handle()), 2u);
        // Gives a thread that was wrongly started running time to set ran.
        Sleep(50);
        EXPECT_FALSE(probe.ran.load());
        EXPECT_TRUE(thread.IsRunning());

        ASSERT_TRUE(thread.Resume());
        ASSERT_TRUE(WaitUntil([&] { return probe.ran.load(); }, kWatchdogMs));
        // With a zero timeout, Wait reports false while the thread is still blocked on the event.
        EXPECT_FALSE(thread.Wait(0));
        SetEvent(probe.release);
        ASSERT_TRUE(thread.Wait(kWatchdogMs));
        EXPECT_FALSE(thread.IsRunning());
        EXPECT_TRUE(probe.sawItsHandle.load());
        EXPECT_TRUE(probe.ownWaitRefused.load());  // a thread never waits for itself

        DWORD exitCode = 0;
        ASSERT_TRUE(GetExitCodeThread(thread.Handle(), &exitCode));
        EXPECT_EQ(exitCode, c.exitCode);
    }
}

TEST_F(ZDThreadTest, DestructionClosesTheHandleWithoutWaiting) {
    HANDLE duplicate = nullptr;
    {
        ZDThread thread;
        ASSERT_TRUE(thread.Start(ProbeProc, &probe));
        // A duplicate with SYNCHRONIZE lets the test watch the thread after the owner has closed
        // its own handle.
        ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), thread.Handle(), GetCurrentProcess(), &duplicate, SYNCHRONIZE,
                                    FALSE, 0));
        ASSERT_TRUE(WaitUntil([&] { return probe.ran.load(); }, kWatchdogMs));
    }
    // The owner is gone while the thread still waits; it runs on to its end.
    EXPECT_EQ(WaitForSingleObject(duplicate, 0), (DWORD)WAIT_TIMEOUT);
    SetEvent(probe.release);
    EXPECT_EQ(WaitForSingleObject(duplicate, kWatchdogMs), (DWORD)WAIT_OBJECT_0);
    EXPECT_TRUE(probe.done.load());
    CloseHandle(duplicate);
}

TEST_F(ZDThreadTest, MoveAndReleaseHandTheHandleOn) {
    ZDThread first;
    ASSERT_TRUE(first.StartSuspended(ProbeProc, &probe));
    HANDLE handle = first.Handle();
    DWORD id = first.Id();

    ZDThread second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(first.Id(), 0u);
    // The moved-from owner holds nothing, so Resume and Wait both fail on it.
    EXPECT_FALSE(first.Resume());
    EXPECT_FALSE(first.Wait(0));
    EXPECT_EQ(second.Handle(), handle);
    EXPECT_EQ(second.Id(), id);

    ZDThread third;
    third = std::move(second);
    EXPECT_FALSE(second);
    EXPECT_EQ(third.Handle(), handle);

    HANDLE released = third.Release();
    EXPECT_EQ(released, handle);
    EXPECT_FALSE(third);
    // The released handle is the caller's and still names the thread.
    EXPECT_NE(ResumeThread(released), (DWORD)-1);
    SetEvent(probe.release);
    EXPECT_EQ(WaitForSingleObject(released, kWatchdogMs), (DWORD)WAIT_OBJECT_0);
    EXPECT_TRUE(probe.done.load());
    CloseHandle(released);
}

TEST_F(ZDThreadTest, FailedStartHoldsNothingAndSaysWhy) {
    ZDThread thread;
    SetLastError(0);
    // A null procedure fails and sets ERROR_INVALID_PARAMETER; for StartSuspended only the failure
    // is checked.
    EXPECT_FALSE(thread.Start(nullptr, &probe));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(thread.StartSuspended(nullptr, &probe));
    SetLastError(0);
    EXPECT_FALSE(thread.CreateSuspended(nullptr, &probe));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(thread);
    EXPECT_EQ(thread.Id(), 0u);
    EXPECT_FALSE(thread.Resume());
    EXPECT_FALSE(thread.Wait(0));
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.IsCurrentThread());
    EXPECT_FALSE(ZDThread::StartDetached(nullptr, &probe));
    // Gives a wrongly started thread time to run; ran staying false shows that no start reached
    // the probe.
    Sleep(20);
    EXPECT_FALSE(probe.ran.load());
}

TEST_F(ZDThreadTest, DetachedThreadRunsWithNobodyHoldingIt) {
    // No handle is kept anywhere, so the thread's end is seen only through done.
    ASSERT_TRUE(ZDThread::StartDetached(ProbeProc, &probe));
    ASSERT_TRUE(WaitUntil([&] { return probe.ran.load(); }, kWatchdogMs));
    SetEvent(probe.release);
    EXPECT_TRUE(WaitUntil([&] { return probe.done.load(); }, kWatchdogMs));
}

/*
 * Tests a recursive lock. A friend struct reads the lock's private depth, and a small Win32 thread
 * wrapper runs probes from a second thread. The cases check that the holder can re-enter, that
 * other threads stay shut out until the last Unlock, and that TryLock fails at once for a thread
 * that does not hold the lock. OtherThread starts its thread in the constructor and joins it in
 * the destructor, so the scope of an OtherThread bounds its probe.
 */
#include "core/ZDMyMutex.h"

#include <gtest/gtest.h>
#include <windows.h>

// The lock's depth, which only the tests read.
struct ZDMyMutexTestAccess {
    // Entries of the holding thread not yet released; 0 when free.
    static int Depth(const ZDMyMutex& lock) { return lock.depth; }
};

namespace {

// Runs one action on a second thread and reports whether it finished in time.
class OtherThread {
public:
    // The callable is copied into a heap Holder, so the thread, which receives only a void
    // pointer, can call it through Base.
    template <class F>
    explicit OtherThread(F f) : fn(new Holder<F>(f)) {
        // fn is set in the initializer list before this body runs, so Run always finds it set.
        thread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    }
    // Joins with no timeout before deleting fn, because the thread still calls through fn. A probe
    // that never returns hangs the test here.
    ~OtherThread() {
        if (thread) {
            WaitForSingleObject(thread, INFINITE);
            CloseHandle(thread);
        }
        delete fn;
    }
    // Waits at most ms milliseconds. Once the thread has ended, every later call returns true.
    bool Finished(DWORD ms) { return WaitForSingleObject(thread, ms) == WAIT_OBJECT_0; }

private:
    struct Base {
        virtual ~Base() {}
        virtual void Call() = 0;
    };
    template <class F>
    struct Holder : Base {
        explicit Holder(F body) : f(body) {}
        void Call() override { f(); }
        F f;
    };
    static DWORD WINAPI Run(void* self) {
        ((OtherThread*)self)->fn->Call();
        return 0;
    }
    Base* fn;
    HANDLE thread;
};

// The inner block makes the OtherThread destructor join before taken is read, so the lambda's
// reference captures are still live. A lock taken here is released again, so the caller's depth is
// unchanged.
bool TryLockFromOtherThread(ZDMyMutex& lock) {
    bool taken = false;
    {
        OtherThread t([&] {
            taken = lock.TryLock();
            if (taken)
                lock.Unlock();
        });
    }
    return taken;
}

}  // namespace

TEST(ZDMyMutex, FreshLockIsFreeForAnyThread) {
    ZDMyMutex lock;
    EXPECT_EQ(0, ZDMyMutexTestAccess::Depth(lock));
    EXPECT_TRUE(TryLockFromOtherThread(lock));
    lock.Lock();
    EXPECT_EQ(1, ZDMyMutexTestAccess::Depth(lock));
    lock.Unlock();
    EXPECT_EQ(0, ZDMyMutexTestAccess::Depth(lock));
}

TEST(ZDMyMutex, RecursiveLockHoldsUntilLastUnlock) {
    ZDMyMutex lock;
    lock.Lock();
    lock.Lock();
    EXPECT_EQ(2, ZDMyMutexTestAccess::Depth(lock));
    lock.Unlock();
    EXPECT_EQ(1, ZDMyMutexTestAccess::Depth(lock));

    // Set with an interlocked write only after the waiter gets the lock. A 0 here therefore shows
    // the waiter is still blocked in Lock while the depth is 1.
    volatile LONG entered = 0;
    OtherThread waiter([&] {
        lock.Lock();
        InterlockedExchange(&entered, 1);
        lock.Unlock();
    });
    EXPECT_FALSE(waiter.Finished(100));
    EXPECT_EQ(0, entered);

    // This drops the depth from 1 to 0, the only release that frees the waiter. The 10 s timeout
    // only bounds a hang.
    lock.Unlock();
    EXPECT_TRUE(waiter.Finished(10000));
    EXPECT_EQ(1, entered);
    EXPECT_EQ(0, ZDMyMutexTestAccess::Depth(lock));
}

TEST(ZDMyMutex, TryLockAgainstOtherHolderFailsAtOnce) {
    ZDMyMutex lock;
    lock.Lock();
    EXPECT_FALSE(TryLockFromOtherThread(lock));
    EXPECT_EQ(1, ZDMyMutexTestAccess::Depth(lock));
    lock.Unlock();
}

// TryLock by the holder nests like Lock, so one Unlock is not enough and the other thread still
// fails.
TEST(ZDMyMutex, TryLockByHolderNests) {
    ZDMyMutex lock;
    lock.Lock();
    EXPECT_TRUE(lock.TryLock());
    EXPECT_EQ(2, ZDMyMutexTestAccess::Depth(lock));
    lock.Unlock();
    EXPECT_FALSE(TryLockFromOtherThread(lock));
    lock.Unlock();
    EXPECT_TRUE(TryLockFromOtherThread(lock));
}

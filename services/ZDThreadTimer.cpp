/*
 * Runs a periodic callback on a thread that the timer owns. Create makes an auto-reset wake event
 * and starts the thread suspended, so its priority is set before it runs. Run loops calling Tick,
 * which calls the callback when the due tick count is reached and moves due on by one interval.
 * While the timer is stopped, the thread sleeps on the event; Start sets the event only when the
 * thread has cleared awake. Quit sets quit and the event and waits for the thread, and CloseThread
 * then closes the thread and event handles under the lock.
 */
#include "services/ZDThreadTimer.h"

#include <algorithm>
#include <new>

namespace {

const LONG kMinSleepMs = 10;
const LONG kMaxSleepMs = 200;

// Handed to the thread that ends a timer later.
struct DestroyLaterRecord {
    bool destroy;
    ZDThreadTimer* timer;
};

}  // namespace

ZDThreadTimer::ZDThreadTimer()
    : interval(0),
      due(0),
      created(false),
      running(false),
      quit(false),
      awake(false),
      threadId(0),
      callback(nullptr),
      context(nullptr) {}

ZDThreadTimer::~ZDThreadTimer() {
    Stop();
    Quit(0);
    callback = nullptr;
    context = nullptr;
}

bool ZDThreadTimer::Create(ZDThreadTimerProc callbackProc, void* callbackContext, DWORD intervalMs) {
    {
        // The lock is released before CloseThread, which waits without limit for a thread whose
        // Run needs this lock to finish its loop.
        ZDMyMutexLocker hold(lock);
        if (created)
            return true;
    }
    // A thread that an earlier Quit stopped waiting for ends on its own.
    CloseThread();

    ZDMyMutexLocker hold(lock);
    // This is checked again because another caller may have created the timer while the lock was
    // released.
    if (created)
        return true;
    interval = intervalMs;
    callback = callbackProc;
    context = callbackContext;
    running = false;
    quit = false;
    awake = false;
    wake.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!wake)
        return false;
    // On failure the event is dropped, so a later Create starts with no handles.
    if (!thread.StartSuspended(ThreadEntry, this)) {
        wake.Reset();
        return false;
    }
    SetThreadPriority(thread.Handle(), THREAD_PRIORITY_BELOW_NORMAL);
    created = true;
    thread.Resume();
    return true;
}

bool ZDThreadTimer::Start() {
    HANDLE signal = nullptr;
    {
        ZDMyMutexLocker hold(lock);
        if (!created)
            return false;
        if (!running) {
            running = true;
            // DWORD arithmetic wraps together with GetTickCount; the comparisons use signed
            // differences. For example, interval 500 at tick 1000 gives due 1500.
            due = GetTickCount() + interval;
            // Setting awake under the lock makes only one Start signal a sleeping thread; SetEvent
            // is then called after the lock is released.
            if (!awake) {
                awake = true;
                signal = wake.Get();
            }
        }
    }
    if (signal)
        SetEvent(signal);
    return true;
}

bool ZDThreadTimer::Stop() {
    ZDMyMutexLocker hold(lock);
    if (!created)
        return false;
    running = false;
    return true;
}

void ZDThreadTimer::SetInterval(DWORD intervalMs) {
    ZDMyMutexLocker hold(lock);
    interval = intervalMs;
    DWORD sooner = GetTickCount() + intervalMs;
    // The signed difference survives tick wraparound. For example, with due 5000, now 1000 and a
    // new interval 2000, sooner is 3000 and 3000 − 5000 < 0, so due becomes 3000; a longer
    // interval leaves due unchanged.
    if ((LONG)(sooner - due) < 0)
        due = sooner;
}

bool ZDThreadTimer::IsRunning() const {
    ZDMyMutexLocker hold(lock);
    return created && running;
}

bool ZDThreadTimer::Quit(DWORD timeoutMs) {
    HANDLE ending;
    {
        ZDMyMutexLocker hold(lock);
        // No thread was made, or it is already closed, so there is nothing to wait for.
        if (!thread) {
            created = false;
            return true;
        }
        running = false;
        quit = true;
        awake = true;
        created = false;
        SetEvent(wake.Get());
        // The thread cannot wait for itself; a later Quit closes its handles.
        if (GetCurrentThreadId() == threadId)
            return false;
        ending = thread.Handle();
    }
    // 0 means without limit. After a timeout the handles stay open for a later Quit, or for the
    // CloseThread in Create.
    if (WaitForSingleObject(ending, timeoutMs ? timeoutMs : INFINITE) != WAIT_OBJECT_0)
        return false;
    CloseThread();
    return true;
}

void ZDThreadTimer::CloseThread() {
    HANDLE ending;
    {
        ZDMyMutexLocker hold(lock);
        ending = thread.Handle();
    }
    if (!ending)
        return;
    // The wait happens outside the lock, because Run takes the lock on its way out.
    WaitForSingleObject(ending, INFINITE);
    ZDMyMutexLocker hold(lock);
    // During the wait another caller may have closed this thread and Create may have started a new
    // one; only the thread that was waited for is closed.
    if (thread.Handle() != ending)
        return;
    thread.Close();
    wake.Reset();
}

bool ZDThreadTimer::DestroyLater(ZDThreadTimer* timer, bool destroy) {
    if (!timer)
        return false;
    timer->Stop();
    if (!destroy)
        return true;
    DestroyLaterRecord* record = new (std::nothrow) DestroyLaterRecord{destroy, timer};
    if (!record)
        return false;
    if (ZDThread::StartDetached(DestroyLaterProc, record))
        return true;
    delete record;
    return false;
}

unsigned __stdcall ZDThreadTimer::DestroyLaterProc(void* param) {
    DestroyLaterRecord* record = static_cast<DestroyLaterRecord*>(param);
    if (!record)
        return (unsigned)-1;
    Sleep(100);
    record->timer->Stop();
    if (record->destroy) {
        // Quit(0) waits without limit for the timer's thread, which first finishes any callback in
        // progress; the destructor's own Quit then finds no thread and returns at once.
        record->timer->Quit(0);
        delete record->timer;
    }
    delete record;
    return 0;
}

unsigned __stdcall ZDThreadTimer::ThreadEntry(void* timer) {
    static_cast<ZDThreadTimer*>(timer)->Run();
    return 0;
}

void ZDThreadTimer::Tick() {
    ZDThreadTimerProc dueCallback = nullptr;
    {
        ZDMyMutexLocker hold(lock);
        // The +1 fires a tick up to 1 ms early: due 1500 fires at 1499. Because due advances by
        // interval rather than from now, missed ticks catch up. For example, with interval 50, due
        // 1000 and now 1120, this fires and due becomes 1050; the wait is then 10 ms, the next
        // pass fires again, and so on.
        if (running && (LONG)(GetTickCount() + 1 - due) >= 0) {
            due += interval;
            // The callback pointer is copied under the lock and called outside it, so the callback
            // can call Start, Stop or SetInterval without a deadlock.
            dueCallback = callback;
        }
    }
    if (dueCallback)
        dueCallback(this);
}

void ZDThreadTimer::Run() {
    HANDLE event;
    {
        ZDMyMutexLocker hold(lock);
        threadId = GetCurrentThreadId();
        event = wake.Get();
    }
    for (;;) {
        Tick();
        LONG wait = -1;
        {
            ZDMyMutexLocker hold(lock);
            if (quit)
                break;
            if (running) {
                LONG left = (LONG)(due - GetTickCount());
                // With 500 ms left the thread sleeps 200 and checks again; with 3 ms left it
                // sleeps 10; when due has passed it sleeps 10.
                wait = left > 0 ? std::max(left, kMinSleepMs) : kMinSleepMs;
            } else {
                // awake is cleared under the lock before the wait; the auto-reset event keeps a
                // Start's signal that arrives before the wait begins.
                awake = false;
            }
        }
        if (wait < 0)
            WaitForSingleObject(event, INFINITE);
        else
            Sleep((DWORD)std::min(wait, kMaxSleepMs));
    }
    ZDMyMutexLocker hold(lock);
    // threadId is cleared so that a later Quit cannot take another thread with a reused id for
    // this one.
    threadId = 0;
}

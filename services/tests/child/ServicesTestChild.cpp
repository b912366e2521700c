// Child program of the services tests: runs the code named by its one
// argument, for tests that check a process exit or standard output.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "services/SehSelfTest.h"
#include "services/ZDMessageThread.h"
#include "services/ZDMyTimer.h"
#include "services/ZDThreadTimer.h"

namespace {

// Watches the end of the threads of a service at exit. Made before the
// service's objects, it is destroyed after them, and then reports whether
// every thread it has seen is gone and whether anything still calls in.
// Shared with the watched threads through atomics alone: each slot is written
// by its own thread, and read by the main thread at exit.
class ExitWatch {
public:
    // Called on a watched thread: keeps a handle of the thread in its slot.
    void Seen(int slot) {
        if (!threads[slot].load()) {
            HANDLE thread = nullptr;
            if (DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread, SYNCHRONIZE,
                                FALSE, 0))
                threads[slot] = thread;
        }
        calls++;
    }
    bool SawAll(int slots, LONG minCalls) const {
        for (int i = 0; i < slots; i++) {
            if (!threads[i].load())
                return false;
        }
        return calls.load() >= minCalls;
    }

    ~ExitWatch() {
        bool ended = true;
        for (std::atomic<HANDLE>& slot : threads) {
            HANDLE thread = slot.load();
            if (thread && WaitForSingleObject(thread, 0) != WAIT_OBJECT_0)
                ended = false;
        }
        LONG before = calls.load();
        Sleep(30);  // what still runs would call in meanwhile
        bool quiet = calls.load() == before;
        puts(ended ? "threads ended" : "a thread still running");
        puts(quiet ? "no call after the end" : "a call after the end");
        fflush(stdout);
        for (std::atomic<HANDLE>& slot : threads) {
            if (HANDLE thread = slot.load())
                CloseHandle(thread);
        }
    }

private:
    std::atomic<HANDLE> threads[2] = {};  // one slot per watched thread
    std::atomic<LONG> calls{0};
};

ExitWatch* g_watch = nullptr;

void CountTick(void*) { g_watch->Seen(0); }

// The process exits while callback timers are due every pass; some of them
// are still registered and running when the timer service ends.
int TimersAtExit() {
    static ExitWatch watch;  // made before the timer service
    g_watch = &watch;
    static ZDMyTimer staticTimer;  // destroyed at exit, before the service ends
    ZDMyTimer* timers[3];
    for (ZDMyTimer*& timer : timers) {
        timer = new ZDMyTimer();
        timer->SetCallback(CountTick, nullptr, 1);
        timer->Start();
    }
    staticTimer.SetCallback(CountTick, nullptr, 1);
    staticTimer.Start();
    while (!watch.SawAll(1, 20))
        Sleep(1);
    delete timers[0];
    puts("ok");
    return 0;
}

void CountThreadTick(ZDThreadTimer*) { g_watch->Seen(0); }

// Keeps its message thread busy: every message posts the next one.
class BusyDelegate : public ZDMessageThreadDelegate {
public:
    int OnThreadStart(ZDMessageThread*) override {
        g_watch->Seen(1);
        return 1;
    }
    void OnMessage(ZDMessageThread* thread, const MSG& message) override {
        g_watch->Seen(1);
        thread->Post(WM_APP, message.wParam + 1, 0);
    }
};

// The process exits while a periodic timer ticks and a message thread is busy;
// their owners, destroyed at exit, end their threads.
int ThreadsAtExit() {
    static ExitWatch watch;
    g_watch = &watch;
    static BusyDelegate delegate;
    static ZDMessageThread messages;
    static ZDThreadTimer timer;
    messages.SetDelegate(&delegate, 0);
    if (!messages.Start() || !messages.Post(WM_APP, 0, 0) || !timer.Create(CountThreadTick, nullptr, 1) ||
        !timer.Start())
        return 1;
    while (!watch.SawAll(2, 40))
        Sleep(1);
    puts("ok");
    return 0;
}

int TraceThrowInt() {
    SehTestThrowInt();
    return 0;
}

int TraceNewDelete() {
    SehTestNewDelete();
    return 0;
}

int TraceAccessViolation() {
    SehTestAccessViolation();
    return 0;
}

int FilterAccessViolation() { return SehTestFilter(EXCEPTION_ACCESS_VIOLATION); }

int FilterOtherCode() { return SehTestFilter(EXCEPTION_INT_DIVIDE_BY_ZERO); }

int SafeReleasesOfNull() {
    SehSafeFree(nullptr);
    SehSafeDelete(nullptr);
    SehSafeDeleteArray(nullptr);
    return 0;
}

struct Mode {
    const char* name;
    int (*run)();
};

const Mode kModes[] = {
    {"timers-at-exit", TimersAtExit},
    {"threads-at-exit", ThreadsAtExit},
    {"seh-throw-int", TraceThrowInt},
    {"seh-new-delete", TraceNewDelete},
    {"seh-access-violation", TraceAccessViolation},
    {"seh-filter-av", FilterAccessViolation},
    {"seh-filter-other", FilterOtherCode},
    {"seh-safe-null", SafeReleasesOfNull},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    for (const Mode& mode : kModes) {
        if (strcmp(argv[1], mode.name) == 0)
            return mode.run();
    }
    return 3;
}

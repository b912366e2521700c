// Child program of the services tests: runs the code named by its one
// argument, for tests that check a process exit or standard output.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "services/SehSelfTest.h"
#include "services/ZDMyTimer.h"

namespace {

volatile LONG g_ticks = 0;

void CountTick(void*) { InterlockedIncrement(&g_ticks); }

// The process exits while callback timers are due every pass.
int TimersAtExit() {
    static ZDMyTimer staticTimer;  // destroyed at exit, while the worker may run
    ZDMyTimer* timers[3];
    for (ZDMyTimer*& timer : timers) {
        timer = new ZDMyTimer();
        timer->SetCallback(CountTick, nullptr, 1);
        timer->Start();
    }
    staticTimer.SetCallback(CountTick, nullptr, 1);
    staticTimer.Start();
    while (g_ticks < 20)
        Sleep(1);
    delete timers[0];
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
    {"timers-at-exit", TimersAtExit},         {"seh-throw-int", TraceThrowInt},
    {"seh-new-delete", TraceNewDelete},       {"seh-access-violation", TraceAccessViolation},
    {"seh-filter-av", FilterAccessViolation}, {"seh-filter-other", FilterOtherCode},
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

// Child program of the services tests: runs the code named by its one
// argument, for tests that check a process exit or standard output.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "services/ZDMyTimer.h"

namespace {

volatile LONG g_ticks = 0;

void CountTick(void*)
{
    InterlockedIncrement(&g_ticks);
}

// The process exits while callback timers are due every pass.
int TimersAtExit()
{
    static ZDMyTimer staticTimer;  // destroyed at exit, while the worker may run
    ZDMyTimer* timers[3];
    for (ZDMyTimer*& timer : timers) {
        timer = new ZDMyTimer();
        timer->SetCallback(CountTick, NULL, 1);
        timer->Start();
    }
    staticTimer.SetCallback(CountTick, NULL, 1);
    staticTimer.Start();
    while (g_ticks < 20)
        Sleep(1);
    delete timers[0];
    puts("ok");
    return 0;
}

struct Mode {
    const char* name;
    int (*run)();
};

const Mode kModes[] = {
    {"timers-at-exit", TimersAtExit},
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    for (const Mode& mode : kModes) {
        if (strcmp(argv[1], mode.name) == 0)
            return mode.run();
    }
    return 3;
}

// Periodic timer with a thread of its own. The thread sleeps between ticks
// (10 to 200 ms at a time, so a tick may come up to that late) and calls the
// callback with the timer itself, outside the timer's lock, at below-normal
// priority. Start, Stop, SetInterval and Quit may be called from any thread.
#pragma once

#include <windows.h>

#include "common/ScopedHandle.h"
#include "core/ZDMyMutex.h"
#include "services/ZDThread.h"

class ZDThreadTimer;
typedef void (*ZDThreadTimerProc)(ZDThreadTimer* timer);

class ZDThreadTimer {
public:
    // kept: no caller in this program
    ZDThreadTimer();
    // Stops and quits (waiting for the thread). Not from the timer's own
    // callback: use DestroyLater there.
    virtual ~ZDThreadTimer();

    ZDThreadTimer(const ZDThreadTimer&) = delete;
    ZDThreadTimer& operator=(const ZDThreadTimer&) = delete;

    // Starts the timer's thread, waiting and not yet running; true when the
    // timer is created (also when it already was), false when the thread or
    // its event cannot be made.
    // kept: no caller in this program
    bool Create(ZDThreadTimerProc callback, void* context, DWORD intervalMs);
    // Runs the timer, first due one interval from now; false before Create.
    // kept: no caller in this program
    bool Start();
    // False before Create.
    bool Stop();
    // A shorter interval also brings the due time forward.
    // kept: no caller in this program
    void SetInterval(DWORD intervalMs);
    // kept: no caller in this program
    bool IsRunning() const;
    // Ends the thread, waiting at most timeoutMs (0: without limit). True once
    // the thread has ended and its handles are closed; the timer is then ready
    // for another Create. False when the wait timed out (the thread still ends
    // on its own; call Quit again) or when called on the timer's own thread.
    bool Quit(DWORD timeoutMs);

    // The context given to Create, for the callback, which receives the timer.
    // kept: no caller in this program
    void* GetContext() const { return context; }

    // Stops the timer; with destroy, a thread of its own quits and deletes it
    // 100 ms later (so a callback can end its own timer). False for null, or
    // when that thread cannot start.
    // kept: no caller in this program
    static bool DestroyLater(ZDThreadTimer* timer, bool destroy);

private:
    static unsigned __stdcall ThreadEntry(void* timer);
    static unsigned __stdcall DestroyLaterProc(void* record);
    void Run();
    void Tick();
    void CloseThread();

    // The lock guards interval, due, the handles and the flags; callback and
    // context change only while no thread runs.
    mutable ZDMyMutex lock;
    DWORD interval;
    DWORD due;
    ScopedHandle wake;  // auto-reset
    ZDThread thread;
    bool created;
    bool running;
    bool quit;
    bool awake;
    DWORD threadId;
    ZDThreadTimerProc callback;
    void* context;
};

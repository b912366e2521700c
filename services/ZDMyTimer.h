// Process-wide timer service with one shared worker thread. A ZDMyTimer is
// either a callback timer, whose function the worker calls when it is due, or
// a window timer, for which the worker posts the registered timer message
// (wParam = timer id, lParam = tick count) to a window.
//
// Callbacks run on the worker thread while it holds the service's lock. A
// callback may call any timer operation (the lock is re-entrant), including
// stopping, removing or deleting timers, itself among them; it must not wait
// for another thread that needs the timer service, or the service deadlocks.
// Destroying a timer waits for a callback in progress to return.
//
// The service ends at exit, once the objects made after it have been
// destroyed: its worker is stopped and waited for, so no callback runs and no
// thread of the service is left while the process ends. Timers still running
// then no longer fire; they may still be used and destroyed.
#pragma once

#include <windows.h>

#include <cstddef>

typedef void (*ZDTimerProc)(void* context);

struct ZDMyTimerTestAccess;

class ZDMyTimer {
public:
    ZDMyTimer();
    virtual ~ZDMyTimer();

    ZDMyTimer(const ZDMyTimer&) = delete;
    ZDMyTimer& operator=(const ZDMyTimer&) = delete;

    // Registers a callback timer; false when the timer is already registered.
    bool SetCallback(ZDTimerProc callback, void* context, DWORD intervalMs);
    // Registers a window timer and gives its id: the requested one, or when the
    // window already has a timer with that id, the largest id of that window's
    // timers plus one. -1 for a null or dead window; the current id when the
    // timer is already registered.
    // kept: no caller in this program
    int SetWindow(HWND window, int timerId, DWORD intervalMs);

    // Starts the timer, due one interval from now; a running timer keeps its
    // due time. False when not registered.
    bool Start();
    bool Stop();
    // A shorter interval also brings the due time forward.
    // kept: no caller in this program
    void SetInterval(DWORD intervalMs);

    // Stops the callback timer and takes it out of the service (the object is
    // not deleted). False when it is not in the service.
    static bool RemoveCallbackTimer(ZDMyTimer* timer);
    // Takes every timer of the window out of the service (the objects are not
    // deleted). False for a null or dead window or one without timers.
    // kept: no caller in this program
    static bool RemoveWindowTimers(HWND window);

    // The registered message "UWM_TIMER_MSG-{F57C90D5_EC7C_158A_AD22_015F293A5FC0}",
    // registered on the first call (the program's start-up makes it).
    static UINT TimerMessage();

    // A source of tick counts in place of GetTickCount.
    typedef DWORD (*TickSource)();

private:
    friend class ZDMyTimerService;
    friend struct ZDMyTimerTestAccess;

    bool IsRunning() const;
    // Callback timers currently in the service.
    static size_t CallbackTimerCount();
    // The tick source of the service (GetTickCount when null); tests use it to
    // run timers across the 32-bit tick wrap.
    static void SetTickSource(TickSource source);

    // All guarded by the service's lock.
    bool registered;
    bool running;
    int kind;     // -1 unregistered, 0 callback timer, 1 window timer
    int timerId;  // window timers: the message's wParam
    DWORD interval;
    DWORD due;  // tick count at which the timer is next due
    ZDTimerProc callback;
    void* context;
};

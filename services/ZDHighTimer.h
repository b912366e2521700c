// Periodic timer on the multimedia timer (timeSetEvent). The callback runs on
// the multimedia timer's thread once per period; due times advance by whole
// periods from the first tick, so the ticks do not drift with the timer's
// jitter. In counter mode the due time is measured with the performance
// counter, and a tick that arrives less than 0.85 ms early yields until due;
// a tick that is earlier still is skipped.
//
// The event is killed synchronously: once Stop, Reset or the destructor has
// returned, no tick runs. They wait for a tick in progress while holding the
// timer's lock, so the callback must neither call this timer's operations nor
// wait for a thread that may be stopping it.
#pragma once

#include <windows.h>

#include "core/ZDMyMutex.h"

typedef void (*ZDHighTimerProc)(void* userData);

struct ZDHighTimerTestAccess;

class ZDHighTimer {
public:
    // Counter mode when the argument is true and the performance counter exists.
    // kept: no caller in this program
    explicit ZDHighTimer(bool usePerformanceCounter = false);
    virtual ~ZDHighTimer();

    ZDHighTimer(const ZDHighTimer&) = delete;
    ZDHighTimer& operator=(const ZDHighTimer&) = delete;

    // Resets the timer, then keeps the callback and its argument; 0.
    // kept: no caller in this program
    int SetCallback(ZDHighTimerProc callback, void* userData);
    // Starts the periodic event with the given period and resolution (ms),
    // stopping a started one first: a timer has one event at most, also when
    // several threads start it at once. 0 on success, -2 without a callback,
    // -1 when the multimedia timer refuses the event (for example a period of 0).
    // kept: no caller in this program
    int Start(UINT periodMs, UINT resolutionMs);
    // Kills the event and clears the tick counters; 0.
    int Stop();
    // Stop, and the callback forgotten; 0.
    int Reset();

    // Performance-counter ticks for a time in seconds (0 without a counter).
    LONGLONG SecondsToCounts(double seconds) const;

private:
    friend struct ZDHighTimerTestAccess;
    bool IsStarted() const;

    static void CALLBACK TimerProc(UINT id, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
    void OnTick();
    void ClearCounters();

    // The lock guards every field below. The tick reads them without it: they
    // are only written while no event is set (kills are synchronous).
    mutable ZDMyMutex lock;
    UINT eventId;
    UINT resolution;
    UINT period;
    double periodSeconds;
    void* userData;
    ZDHighTimerProc callback;
    bool hasCallback;

    // Millisecond mode.
    bool msStarted;
    double msStartExact;
    double msNextDueExact;
    DWORD msNextDue;

    // Counter mode.
    LONGLONG spinThreshold;
    bool counterStarted;
    LONGLONG counterStart;
    LONGLONG counterNextDue;

    bool usePerformanceCounter;
    LONGLONG frequency;
};

// timeGetTime read at 1 ms resolution.
DWORD GetMillisecondTime();
// The performance counter.
LONGLONG GetPerformanceCount();
// Yields (Sleep(0) at 1 ms resolution) until that many counter ticks have passed.
void SpinWaitCounts(LONGLONG counts);

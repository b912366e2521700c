// A function run once after a delay, on the timer service's worker thread
// (under the service's lock, as every timer callback; see ZDMyTimer.h). Once
// it has run, its timer is stopped and the delayed call releases its timer
// and itself on a short-lived thread of its own.
#pragma once

#include "services/ZDMyTimer.h"

class ZDAfterDelay {
public:
    // Schedules callback(context) in delayMs; false for a null callback or
    // when the timer cannot be made or started. The caller gets no handle.
    // kept: no caller in this program
    static bool Perform(ZDTimerProc callback, void* context, DWORD delayMs);

    ZDAfterDelay(const ZDAfterDelay&) = delete;
    ZDAfterDelay& operator=(const ZDAfterDelay&) = delete;

private:
    ZDAfterDelay();
    // Stops the timer and takes it out of the service; the timer object
    // itself is deleted only by the clean-up thread.
    virtual ~ZDAfterDelay();

    static void TimerCallback(void* delayObject);
    void Fire();
    static bool StartCleanupThread(ZDAfterDelay* delayObject);
    static unsigned __stdcall CleanupThreadProc(void* delayObject);

    // Set by Perform before the timer starts; from then on used by the timer
    // callback on the worker thread (under the timer service's lock) and, once
    // it has fired, by the clean-up thread alone. No lock of its own.
    bool fired;
    ZDMyTimer* timer;
    DWORD delay;
    ZDTimerProc callback;
    void* context;
};

/*
 * Drives a periodic callback from the multimedia timer. Start sets a periodic event whose
 * TimerProc calls OnTick on this object. OnTick checks the millisecond clock or the performance
 * counter to see whether the next due time has come, then calls the callback and advances the due
 * time by one period. Stop and Reset kill the event and clear the due times, so the next start
 * counts again from its first tick.
 */
#include "services/ZDHighTimer.h"

#include <mmsystem.h>

namespace {

// A tick at most this early waits out the rest instead of skipping a period.
const double kSpinSeconds = 0.00085;

}  // namespace

DWORD GetMillisecondTime() {
    // Each read raises the timer resolution to 1 ms and then restores it, keeping the begin and
    // end calls paired.
    timeBeginPeriod(1);
    DWORD now = timeGetTime();
    timeEndPeriod(1);
    return now;
}

LONGLONG GetPerformanceCount() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

void SpinWaitCounts(LONGLONG counts) {
    LONGLONG start = GetPerformanceCount();
    LONGLONG now;
    // The do-while yields at least once, even for a count of 0 or less.
    do {
        now = GetPerformanceCount();
        timeBeginPeriod(1);
        Sleep(0);
        timeEndPeriod(1);
    } while (now - start < counts);
}

ZDHighTimer::ZDHighTimer(bool counterMode)
    : eventId(0),
      resolution(1),
      period(10),
      periodSeconds(0.01),
      userData(nullptr),
      callback(nullptr),
      hasCallback(false),
      spinThreshold(0),
      usePerformanceCounter(false),
      frequency(0) {
    ClearCounters();
    LARGE_INTEGER counts;
    // Without a usable counter, the frequency stays 0 and the timer keeps millisecond mode
    // whatever the argument.
    if (QueryPerformanceFrequency(&counts) && counts.QuadPart > 0) {
        frequency = counts.QuadPart;
        usePerformanceCounter = counterMode;
    }
}

ZDHighTimer::~ZDHighTimer() { Reset(); }

void ZDHighTimer::ClearCounters() {
    msStarted = false;
    msStartExact = 0;
    msNextDueExact = 0;
    msNextDue = 0;
    counterStarted = false;
    counterStart = 0;
    counterNextDue = 0;
}

int ZDHighTimer::SetCallback(ZDHighTimerProc callbackProc, void* data) {
    Reset();
    ZDMyMutexLocker hold(lock);
    callback = callbackProc;
    userData = data;
    hasCallback = callbackProc != nullptr;
    return 0;
}

int ZDHighTimer::Start(UINT periodMs, UINT resolutionMs) {
    // The running event is killed and the new one set under one hold of the
    // lock: two starts at once never leave an event that nothing kills.
    ZDMyMutexLocker hold(lock);
    Stop();
    if (!hasCallback)
        return -2;
    period = periodMs;
    resolution = resolutionMs;
    periodSeconds = periodMs / 1000.0;
    const UINT flags = TIME_PERIODIC | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS;
    eventId = timeSetEvent(period, resolution, TimerProc, (DWORD_PTR)this, flags);
    if (!eventId) {
        Sleep(1);
        eventId = timeSetEvent(period, resolution, TimerProc, (DWORD_PTR)this, flags);
    }
    return eventId ? 0 : -1;
}

int ZDHighTimer::Stop() {
    ZDMyMutexLocker hold(lock);
    if (eventId) {
        timeKillEvent(eventId);
        eventId = 0;
    }
    ClearCounters();
    return 0;
}

int ZDHighTimer::Reset() {
    ZDMyMutexLocker hold(lock);
    Stop();
    callback = nullptr;
    userData = nullptr;
    hasCallback = false;
    return 0;
}

bool ZDHighTimer::IsStarted() const {
    ZDMyMutexLocker hold(lock);
    return eventId != 0;
}

LONGLONG ZDHighTimer::SecondsToCounts(double seconds) const {
    if (!frequency)
        return 0;
    return (LONGLONG)((double)frequency * seconds);
}

void CALLBACK ZDHighTimer::TimerProc(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    // user is the this pointer that Start passed to timeSetEvent.
    if (user)
        reinterpret_cast<ZDHighTimer*>(user)->OnTick();
}

void ZDHighTimer::OnTick() {
    if (!usePerformanceCounter) {
        const double periodMs = periodSeconds * 1000.0;
        if (!msStarted) {
            DWORD start = GetMillisecondTime();
            msStartExact = start;
            // With a 10 ms period and a first read of 1000, the callback runs on the first ticks
            // at or after 1010, 1020, 1030 and so on.
            msNextDueExact = start + periodMs;
            msNextDue = (DWORD)(ULONGLONG)msNextDueExact;
            msStarted = true;
        }
        // timeGetTime wraps like the tick count: compare by signed distance.
        if ((LONG)(GetMillisecondTime() - msNextDue) < 0)
            return;
        if (callback)
            callback(userData);
        msNextDueExact += periodMs;
        msNextDue = (DWORD)(ULONGLONG)msNextDueExact;
        return;
    }

    if (frequency && spinThreshold == 0)
        spinThreshold = SecondsToCounts(kSpinSeconds);
    if (!counterStarted) {
        counterStart = GetPerformanceCount();
        counterNextDue = counterStart + SecondsToCounts(periodSeconds);
        counterStarted = true;
    }
    LONGLONG now = GetPerformanceCount();
    // Only a tick early by at most the threshold waits. Due in 3,000 counts with an 8,500
    // threshold, it spins 3,000 counts; due in 20,000, it returns and leaves the period to a later
    // tick.
    if (now < counterNextDue && counterNextDue - now <= spinThreshold)
        SpinWaitCounts(counterNextDue - now);
    if (GetPerformanceCount() < counterNextDue)
        return;
    if (callback)
        callback(userData);
    counterNextDue += SecondsToCounts(periodSeconds);
}

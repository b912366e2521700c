/*
 * Runs a callback once after a delay. Perform makes a heap object and a ZDMyTimer that points at
 * it. The timer's TimerCallback fires the callback once and stops the timer. A detached clean-up
 * thread then removes and deletes the timer and the object; when no thread starts, the callback
 * does this itself.
 */
#include "services/ZDAfterDelay.h"

#include <new>

#include "services/ZDThread.h"

ZDAfterDelay::ZDAfterDelay() : fired(false), timer(nullptr), delay(0), callback(nullptr), context(nullptr) {}

ZDAfterDelay::~ZDAfterDelay() {
    if (timer) {
        timer->Stop();
        ZDMyTimer::RemoveCallbackTimer(timer);
        timer = nullptr;
    }
}

bool ZDAfterDelay::Perform(ZDTimerProc callbackProc, void* callbackContext, DWORD delayMs) {
    if (!callbackProc)
        return false;
    ZDAfterDelay* object = new (std::nothrow) ZDAfterDelay();
    if (!object)
        return false;
    ZDMyTimer* delayTimer = new (std::nothrow) ZDMyTimer();
    if (!delayTimer) {
        delete object;
        return false;
    }
    object->timer = delayTimer;
    object->delay = delayMs;
    object->callback = callbackProc;
    object->context = callbackContext;
    // On failure, the destructor stops the timer and takes it out of the service before the timer
    // object is deleted.
    if (!delayTimer->SetCallback(TimerCallback, object, delayMs) || !delayTimer->Start()) {
        delete object;  // takes the timer out of the service
        delete delayTimer;
        return false;
    }
    return true;
}

void ZDAfterDelay::TimerCallback(void* delayObject) {
    ZDAfterDelay* object = static_cast<ZDAfterDelay*>(delayObject);
    // The fired flag drops any tick that arrives before the timer's stop takes effect.
    if (!object || object->fired)
        return;
    object->Fire();
    // No further ticks; the objects are released off the worker's lock.
    object->timer->Stop();
    if (StartCleanupThread(object))
        return;
    // Without a thread, release them here: the worker's walk allows a callback
    // to delete its own timer.
    ZDMyTimer* delayTimer = object->timer;
    ZDMyTimer::RemoveCallbackTimer(delayTimer);
    object->timer = nullptr;
    delete delayTimer;
    delete object;
}

void ZDAfterDelay::Fire() {
    if (!fired && callback) {
        callback(context);
        // Clearing the callback keeps it from running a second time.
        callback = nullptr;
    }
    fired = true;
}

bool ZDAfterDelay::StartCleanupThread(ZDAfterDelay* delayObject) {
    if (!delayObject)
        return false;
    return ZDThread::StartDetached(CleanupThreadProc, delayObject);
}

unsigned __stdcall ZDAfterDelay::CleanupThreadProc(void* delayObject) {
    ZDAfterDelay* object = static_cast<ZDAfterDelay*>(delayObject);
    Sleep(10);
    // The timer is removed and deleted here, so the object's destructor then sees a null timer and
    // does nothing more.
    if (object->timer) {
        object->timer->Stop();
        ZDMyTimer::RemoveCallbackTimer(object->timer);
        delete object->timer;
        object->timer = nullptr;
    }
    delete object;
    return 0;
}

#include "services/ZDMyTimer.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <vector>

#include "core/ZDMyMutex.h"
#include "services/ZDThread.h"

namespace {

const char kTimerMessageName[] = "UWM_TIMER_MSG-{F57C90D5_EC7C_158A_AD22_015F293A5FC0}";

// A timer fires up to this early, so one worker pass serves timers due close together.
const LONG kEarlyMs = 10;
const LONG kMinSleepMs = 20;
const LONG kMaxSleepMs = 200;

std::atomic<ZDMyTimer::TickSource> g_tickSource{nullptr};

DWORD Now() {
    ZDMyTimer::TickSource source = g_tickSource.load();
    return source ? source() : GetTickCount();
}

// Tick counts wrap after 49.7 days: compare them by their signed distance.
LONG TicksUntil(DWORD due, DWORD now) { return (LONG)(due - now); }

}  // namespace

// The service's shared state. It is made on first use and deliberately never
// destroyed: timers may be destroyed (and other timer operations called) at
// exit after the service has ended, so the tables and the lock outlive it.
// The service ends at exit in the reverse order of its making: after every
// object made after it (timers among them) has been destroyed, its worker is
// stopped and waited for. From then on no callback runs, no message is posted
// and no thread of the service is left while the process ends.
class ZDMyTimerService {
public:
    static ZDMyTimerService& Get() {
        static ZDMyTimerService* service = Make();
        return *service;
    }

    // Stops the worker and waits until its thread has ended.
    void End() {
        {
            ZDMyMutexLocker hold(lock);
            shutDown = true;
            if (wake)
                SetEvent(wake);
        }
        // No worker is started from here on, so the handle is read without the
        // lock, which the worker needs to see the end. When the process ends
        // from a callback, on the worker itself, there is nothing to wait for.
        worker.Wait();
    }

    // Guards every field below and the timer fields of every ZDMyTimer.
    ZDMyMutex lock;
    // Callback timers in registration order. While the worker walks the list
    // (only a callback can then change it) removals leave a null slot, and the
    // list is compacted at the end of the pass.
    std::vector<ZDMyTimer*> callbackTimers;
    // Window timers; those of one window in registration order.
    std::multimap<HWND, ZDMyTimer*> windowTimers;
    // Made by the first registration before the service's end; its handle is
    // never closed, as the service itself is never destroyed.
    ZDThread worker;
    HANDLE wake = nullptr;  // auto-reset
    bool workerAwake = false;
    bool walking = false;
    bool removedDuringWalk = false;
    bool shutDown = false;

    void EnsureWorker() {
        if (worker || shutDown)
            return;
        if (!wake)
            wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        // The worker waits on the event between passes: none without it.
        if (wake && worker.CreateSuspended(WorkerThread, this)) {
            workerAwake = true;
            worker.Resume();
        }
    }

    void AddCallbackTimer(ZDMyTimer* timer) { callbackTimers.push_back(timer); }

    bool RemoveFromList(ZDMyTimer* timer) {
        auto it = std::find(callbackTimers.begin(), callbackTimers.end(), timer);
        if (it == callbackTimers.end())
            return false;
        if (walking) {
            *it = nullptr;
            removedDuringWalk = true;
        } else {
            callbackTimers.erase(it);
        }
        return true;
    }

    void RemoveFromMap(ZDMyTimer* timer) {
        for (auto it = windowTimers.begin(); it != windowTimers.end(); ++it) {
            if (it->second == timer) {
                windowTimers.erase(it);
                return;
            }
        }
    }

    size_t CountCallbackTimers() const {
        return (size_t)std::count_if(callbackTimers.begin(), callbackTimers.end(),
                                     [](ZDMyTimer* t) { return t != nullptr; });
    }

private:
    // Made with the service, so destroyed at exit after every object made
    // later; it then ends the service.
    struct EndAtExit {
        ZDMyTimerService* service;
        ~EndAtExit() { service->End(); }
    };

    static ZDMyTimerService* Make() {
        ZDMyTimerService* service = new ZDMyTimerService();
        static EndAtExit end{service};
        return service;
    }

    static DWORD WINAPI WorkerThread(void* param) {
        static_cast<ZDMyTimerService*>(param)->RunWorker();
        return 0;
    }

    void RunCallbackTimers() {
        walking = true;
        for (size_t i = 0; i < callbackTimers.size() && !shutDown; i++) {
            ZDMyTimer* timer = callbackTimers[i];
            if (!timer || !timer->running)
                continue;
            DWORD now = Now();
            if (TicksUntil(timer->due, now) > kEarlyMs)
                continue;
            timer->due += timer->interval;
            if (timer->callback)
                timer->callback(timer->context);
        }
        walking = false;
        if (removedDuringWalk) {
            callbackTimers.erase(std::remove(callbackTimers.begin(), callbackTimers.end(), (ZDMyTimer*)nullptr),
                                 callbackTimers.end());
            removedDuringWalk = false;
        }
    }

    void RunWindowTimers() {
        for (auto it = windowTimers.begin(); it != windowTimers.end() && !shutDown;) {
            ZDMyTimer* timer = it->second;
            DWORD now = Now();
            if (!timer->running || TicksUntil(timer->due, now) > kEarlyMs) {
                ++it;
                continue;
            }
            HWND window = it->first;
            if (!IsWindow(window)) {
                // The window is gone: drop all of its timers, go on after them.
                it = windowTimers.erase(windowTimers.lower_bound(window), windowTimers.upper_bound(window));
                continue;
            }
            timer->due += timer->interval;
            PostMessageW(window, ZDMyTimer::TimerMessage(), (WPARAM)(INT_PTR)timer->timerId, (LPARAM)now);
            ++it;
        }
    }

    // Milliseconds until the earliest running timer is due; false when none runs.
    bool NextDue(LONG* remaining) const {
        DWORD now = Now();
        bool any = false;
        LONG best = 0;
        auto consider = [&](const ZDMyTimer* timer) {
            if (!timer || !timer->running)
                return;
            LONG left = TicksUntil(timer->due, now);
            if (!any || left < best)
                best = left;
            any = true;
        };
        for (const ZDMyTimer* timer : callbackTimers)
            consider(timer);
        for (const auto& entry : windowTimers)
            consider(entry.second);
        *remaining = best;
        return any;
    }

    void RunWorker() {
        for (;;) {
            LONG wait = -1;
            {
                ZDMyMutexLocker hold(lock);
                if (shutDown)
                    return;
                RunCallbackTimers();
                RunWindowTimers();
                if (shutDown)
                    return;
                LONG remaining = 0;
                if (NextDue(&remaining))
                    wait = std::min(std::max(remaining, kMinSleepMs), kMaxSleepMs);
                else
                    workerAwake = false;
            }
            // Start signals the event only while the worker waits without
            // limit; a timed wait is cut short by the service's end alone.
            WaitForSingleObject(wake, wait < 0 ? INFINITE : (DWORD)wait);
        }
    }
};

ZDMyTimer::ZDMyTimer()
    : registered(false),
      running(false),
      kind(-1),
      timerId(-1),
      interval(0),
      due(0),
      callback(nullptr),
      context(nullptr) {
    ZDMyTimerService::Get();
}

ZDMyTimer::~ZDMyTimer() {
    ZDMyTimerService& service = ZDMyTimerService::Get();
    ZDMyMutexLocker hold(service.lock);
    if (!registered)
        return;
    running = false;
    if (kind == 1)
        service.RemoveFromMap(this);
    else if (kind == 0)
        service.RemoveFromList(this);
}

bool ZDMyTimer::SetCallback(ZDTimerProc callbackProc, void* callbackContext, DWORD intervalMs) {
    ZDMyTimerService& service = ZDMyTimerService::Get();
    ZDMyMutexLocker hold(service.lock);
    if (registered)
        return false;
    kind = 0;
    interval = intervalMs;
    callback = callbackProc;
    context = callbackContext;
    service.AddCallbackTimer(this);
    service.EnsureWorker();
    registered = true;
    return true;
}

int ZDMyTimer::SetWindow(HWND window, int requestedId, DWORD intervalMs) {
    ZDMyTimerService& service = ZDMyTimerService::Get();
    ZDMyMutexLocker hold(service.lock);
    if (registered)
        return timerId;
    if (!window || !IsWindow(window))
        return -1;
    kind = 1;
    interval = intervalMs;
    auto range = service.windowTimers.equal_range(window);
    bool taken = false;
    int largest = requestedId;
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second->timerId == requestedId)
            taken = true;
        largest = std::max(largest, it->second->timerId);
    }
    timerId = taken ? largest + 1 : requestedId;
    service.windowTimers.emplace(window, this);
    service.EnsureWorker();
    registered = true;
    return timerId;
}

bool ZDMyTimer::Start() {
    ZDMyTimerService& service = ZDMyTimerService::Get();
    bool signal = false;
    {
        ZDMyMutexLocker hold(service.lock);
        if (!registered)
            return false;
        if (!running) {
            running = true;
            due = Now() + interval;
            if (!service.workerAwake) {
                service.workerAwake = true;
                signal = true;
            }
        }
    }
    if (signal && service.wake)
        SetEvent(service.wake);
    return true;
}

bool ZDMyTimer::Stop() {
    ZDMyTimerService& service = ZDMyTimerService::Get();
    ZDMyMutexLocker hold(service.lock);
    if (!registered)
        return false;
    running = false;
    return true;
}

void ZDMyTimer::SetInterval(DWORD intervalMs) {
    ZDMyTimerService& service = ZDMyTimerService::Get();
    ZDMyMutexLocker hold(service.lock);
    interval = intervalMs;
    DWORD sooner = Now() + intervalMs;
    if ((LONG)(sooner - due) < 0)
        due = sooner;
}

bool ZDMyTimer::IsRunning() const {
    ZDMyTimerService& service = ZDMyTimerService::Get();
    ZDMyMutexLocker hold(service.lock);
    return running;
}

bool ZDMyTimer::RemoveCallbackTimer(ZDMyTimer* timer) {
    if (!timer)
        return false;
    ZDMyTimerService& service = ZDMyTimerService::Get();
    ZDMyMutexLocker hold(service.lock);
    if (!service.RemoveFromList(timer))
        return false;
    timer->running = false;
    return true;
}

bool ZDMyTimer::RemoveWindowTimers(HWND window) {
    if (!window || !IsWindow(window))
        return false;
    ZDMyTimerService& service = ZDMyTimerService::Get();
    ZDMyMutexLocker hold(service.lock);
    return service.windowTimers.erase(window) > 0;
}

UINT ZDMyTimer::TimerMessage() {
    static const UINT message = RegisterWindowMessageA(kTimerMessageName);
    return message;
}

size_t ZDMyTimer::CallbackTimerCount() {
    ZDMyTimerService& service = ZDMyTimerService::Get();
    ZDMyMutexLocker hold(service.lock);
    return service.CountCallbackTimers();
}

void ZDMyTimer::SetTickSource(TickSource source) { g_tickSource.store(source); }

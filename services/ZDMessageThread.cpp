#include "services/ZDMessageThread.h"

namespace {

const int kMaxIdleWaitMs = 16;

}  // namespace

ZDMessageThread::ZDMessageThread(bool manualReset, bool win32Queue)
    : useWin32Queue(win32Queue), delegate(nullptr), userValue(0), idleCount(0) {
    startEvent.Reset(CreateEventW(nullptr, manualReset, FALSE, nullptr));
}

ZDMessageThread::~ZDMessageThread() {
    if (thread)
        Stop();
    thread.Close();
    delegate = nullptr;
    userValue = 0;
}

void ZDMessageThread::SetDelegate(ZDMessageThreadDelegate* threadDelegate, LONG_PTR value) {
    delegate = threadDelegate;
    userValue = value;
}

bool ZDMessageThread::Start() {
    if (thread) {
        if (thread.IsRunning())
            return true;
        // An ended thread (its start refused) is replaced.
        Stop();
    }
    stopping = false;
    startAccepted = false;
    state = 0;
    if (!startEvent)
        startEvent.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!startEvent)
        return false;
    threadId = 0;
    if (!thread.StartSuspended(ThreadEntry, this))
        return false;
    thread.Resume();
    WaitForSingleObject(startEvent.Get(), INFINITE);
    startEvent.Reset();
    return startAccepted.load();
}

bool ZDMessageThread::Post(const MSG* message) {
    if (!message || stopping.load())
        return false;
    return PostNow(*message);
}

bool ZDMessageThread::Post(UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg = {};
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = GetTickCount();
    return Post(&msg);
}

bool ZDMessageThread::PostNow(const MSG& message) {
    const bool handsBuffer = message.message == UWM_THREAD_FREE_PARAM;
    if (!useWin32Queue) {
        ZDMyMutexLocker hold(queueLock);
        if (threadId.load() == 0)
            return false;
        queue.push_back(message);
        if (handsBuffer)
            handedBuffers.insert(message.wParam);
        return true;
    }

    // Each attempt posts under the queue lock, which the thread takes to close
    // its queue when it quits: a message either lands before the close, and
    // the thread still handles it, or finds the queue closed. The lock is left
    // between attempts, so a full queue is waited out while the thread runs.
    for (;;) {
        {
            ZDMyMutexLocker hold(queueLock);
            DWORD id = threadId.load();
            if (!id)
                return false;
            if (PostThreadMessageW(id, message.message, message.wParam, message.lParam)) {
                if (handsBuffer)
                    handedBuffers.insert(message.wParam);
                return true;
            }
        }
        Sleep(1);
    }
}

void ZDMessageThread::CloseWin32Queue() {
    if (!useWin32Queue)
        return;
    {
        ZDMyMutexLocker hold(queueLock);
        threadId = 0;
    }
    // Nothing is posted from here on; what came in behind the quit is handled.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message != WM_QUIT && msg.message != UWM_THREAD_QUIT)
            Dispatch(msg);
    }
}

void ZDMessageThread::Stop() {
    if (!thread)
        return;
    stopping = true;
    MSG quit = {};
    quit.message = UWM_THREAD_QUIT;
    PostNow(quit);
    // The thread cannot wait for itself; it ends once this message returns.
    // It is known by the id it was started with: the loop's id is already 0
    // while it handles what came in behind its quit and ends.
    if (thread.IsCurrentThread())
        return;
    thread.Wait();
    thread.Close();
    DrainQueue();
    FreeUnclaimedBuffers();
}

bool ZDMessageThread::IsRunning() const { return thread.IsRunning(); }

int ZDMessageThread::OnThreadStart() { return delegate ? delegate->OnThreadStart(this) : 1; }

void ZDMessageThread::OnThreadEnd() {
    if (delegate)
        delegate->OnThreadEnd(this);
}

void ZDMessageThread::OnWake() {
    if (delegate)
        delegate->OnWake(this);
}

void ZDMessageThread::OnMessage(const MSG& message) {
    if (delegate)
        delegate->OnMessage(this, message);
}

int ZDMessageThread::NextIdleWait() {
    if (idleCount < 0)
        idleCount = 0;
    if (idleCount >= kMaxIdleWaitMs)
        return kMaxIdleWaitMs;
    return idleCount++;
}

unsigned __stdcall ZDMessageThread::ThreadEntry(void* object) {
    static_cast<ZDMessageThread*>(object)->Run();
    return 0;
}

void ZDMessageThread::Run() {
    state |= kLoopEntered;
    MSG msg;
    if (useWin32Queue)
        PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // makes the thread's queue
    state |= kQueueReady;
    threadId = GetCurrentThreadId();
    idleCount = 0;

    bool goOn = OnThreadStart() != 0;
    startAccepted = goOn;
    if (!goOn)
        threadId = 0;  // refuse posts from here on
    while (!SetEvent(startEvent.Get()))
        Sleep(1);

    while (goOn && !(state.load() & kEndLoop)) {
        if (useWin32Queue) {
            // WM_QUIT (0) and errors (-1) do not end the loop; only UWM_THREAD_QUIT does.
            if (GetMessageW(&msg, nullptr, 0, 0) <= 0)
                continue;
        } else {
            bool got = false;
            {
                ZDMyMutexLocker hold(queueLock);
                if (!queue.empty()) {
                    msg = queue.front();
                    queue.pop_front();
                    got = true;
                }
            }
            if (!got) {
                Sleep((DWORD)NextIdleWait());
                continue;
            }
            idleCount = 0;
        }
        if (msg.message == UWM_THREAD_QUIT) {
            CloseWin32Queue();
            DrainQueue();
            OnThreadEnd();
            break;
        }
        Dispatch(msg);
    }
    if (goOn)
        CloseWin32Queue();

    state = (state.load() & ~(kLoopEntered | kQueueReady)) | kEnded;
    threadId = 0;
}

void ZDMessageThread::DrainQueue() {
    ZDMyMutexLocker hold(queueLock);
    while (!queue.empty()) {
        MSG msg = queue.front();
        queue.pop_front();
        Dispatch(msg);
    }
}

void ZDMessageThread::Dispatch(const MSG& message) {
    switch (message.message) {
    case UWM_THREAD_FREE_PARAM:
        if (TakeHandedBuffer(message.wParam))
            delete[] reinterpret_cast<char*>(message.wParam);
        break;
    case UWM_THREAD_WAKE: OnWake(); break;
    default: OnMessage(message); break;
    }
}

bool ZDMessageThread::TakeHandedBuffer(WPARAM buffer) {
    ZDMyMutexLocker hold(queueLock);
    auto it = handedBuffers.find(buffer);
    if (it == handedBuffers.end())
        return false;
    handedBuffers.erase(it);
    return true;
}

void ZDMessageThread::FreeUnclaimedBuffers() {
    // Messages still in an ended thread's Win32 queue are gone with it; their
    // buffers were handed over, so they are freed here.
    ZDMyMutexLocker hold(queueLock);
    for (WPARAM buffer : handedBuffers)
        delete[] reinterpret_cast<char*>(buffer);
    handedBuffers.clear();
}

// A worker thread that handles messages one at a time, in the order posted,
// through virtual operations that a subclass overrides or a delegate
// receives. Messages travel through the thread's Win32 message queue or
// through a locked queue of the object's own, which the thread polls with an
// idle back-off (0, 1, ... 15 ms, then 16 ms per empty pass).
//
// Start, Stop and destruction belong to the owner; Post may be called from any
// thread. A subclass (or the owner of a delegate) must call Stop in its own
// destructor: the base destructor stops a thread still running, but by then
// the subclass is gone and its operations can no longer be called.
#pragma once

#include <windows.h>

#include <atomic>
#include <deque>
#include <set>

#include "common/ScopedHandle.h"
#include "core/ZDMyMutex.h"
#include "services/ZDThread.h"

// wParam is a buffer made with new[] and handed over by Post; the thread frees
// it with delete[]. Such a message that did not come through Post frees nothing.
const UINT UWM_THREAD_FREE_PARAM = WM_USER + 10;
// The rest of the queue is handled, OnThreadEnd is called and the thread ends.
const UINT UWM_THREAD_QUIT = WM_USER + 11;
// OnWake is called.
const UINT UWM_THREAD_WAKE = WM_USER + 12;

class ZDMessageThread;
struct ZDMessageThreadTestAccess;

// Receives a message thread's operations on the thread (the destructor is
// never called by the thread).
class ZDMessageThreadDelegate {
public:
    virtual ~ZDMessageThreadDelegate() {}
    // Non-zero to go on; zero ends the thread at once.
    virtual int OnThreadStart(ZDMessageThread* thread) { return 1; }
    virtual void OnThreadEnd(ZDMessageThread* thread) {}
    virtual void OnWake(ZDMessageThread* thread) {}
    virtual void OnMessage(ZDMessageThread* thread, const MSG& message) {}
};

class ZDMessageThread {
public:
    // kept: no caller in this program
    explicit ZDMessageThread(bool manualReset = false, bool useWin32Queue = false);
    virtual ~ZDMessageThread();

    ZDMessageThread(const ZDMessageThread&) = delete;
    ZDMessageThread& operator=(const ZDMessageThread&) = delete;

    // The delegate is not owned.
    // kept: no caller in this program
    void SetDelegate(ZDMessageThreadDelegate* delegate, LONG_PTR userValue);

    // Starts the thread and waits until it has called OnThreadStart: true when
    // it runs (at once when it already does), false when it could not start or
    // OnThreadStart refused.
    // kept: no caller in this program
    bool Start();
    // Queues a copy of the message: false for null, after Stop, or when no
    // thread runs (the caller then keeps any buffer the message carries). A
    // post that meets the thread's quit is either handled before OnThreadEnd
    // or refused, never lost.
    bool Post(const MSG* message);
    // kept: no caller in this program
    bool Post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Posts UWM_THREAD_QUIT, refuses further posts, waits for the thread and
    // handles what is left in the queue on the caller's thread.
    void Stop();
    // kept: no caller in this program
    bool IsRunning() const;

protected:
    virtual int OnThreadStart();
    virtual void OnThreadEnd();
    virtual void OnWake();
    virtual void OnMessage(const MSG& message);

    // Milliseconds of the next empty pass of the own queue: 0, 1, ... 15,
    // then 16 until a message arrives.
    int NextIdleWait();

private:
    friend struct ZDMessageThreadTestAccess;
    static unsigned __stdcall ThreadEntry(void* object);
    void Run();
    bool PostNow(const MSG& message);
    // Win32 queue: refuses further posts and handles what is still queued.
    void CloseWin32Queue();
    void DrainQueue();
    void Dispatch(const MSG& message);
    bool TakeHandedBuffer(WPARAM buffer);
    void FreeUnclaimedBuffers();

    enum : LONG {
        kLoopEntered = 0x1,
        kQueueReady = 0x2,
        kEnded = 0x4,
        kEndLoop = 0x20,
    };

    std::atomic<DWORD> threadId{0};  // the thread's id while its loop runs, else 0
    ZDThread thread;                 // owner's thread only
    ScopedHandle startEvent;         // owner's thread only; signalled by the thread once started
    bool useWin32Queue;
    std::atomic<bool> stopping{false};
    std::atomic<bool> startAccepted{false};
    std::atomic<LONG> state{0};

    // Guards queue and handedBuffers, and with the Win32 queue each post
    // against the thread's closing of its queue (threadId set to 0).
    ZDMyMutex queueLock;
    std::deque<MSG> queue;
    // wParam buffers of UWM_THREAD_FREE_PARAM messages that Post handed over.
    std::multiset<WPARAM> handedBuffers;

    ZDMessageThreadDelegate* delegate;
    LONG_PTR userValue;
    int idleCount;  // the thread's only
};

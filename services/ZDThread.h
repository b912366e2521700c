// ZDThread: the one owner of a thread's handle.
//
// Start and StartSuspended use the C runtime's _beginthreadex, for a
// procedure of the runtime's form; CreateSuspended uses CreateThread, for one
// of Win32's form. Either may call the runtime: its DLL sets up a thread's
// data on first use and frees it when any thread ends. The procedure's result
// is the thread's exit code.
//
// The handle is closed by Close, by a new start and by destruction, never
// waited for there: the thread runs on whether or not anybody holds it.
// Release hands the handle over to a caller that keeps it itself. Waiting is
// asked for with Wait. A ZDThread is moved, never copied; it is used by the
// thread that owns it, and where it is shared the owner's declaration names
// the lock that guards it.
#pragma once

#include <windows.h>

typedef unsigned(__stdcall* ZDThreadProc)(void* param);

class ZDThread {
public:
    ZDThread() = default;
    ~ZDThread();
    ZDThread(ZDThread&& other) noexcept;
    ZDThread& operator=(ZDThread&& other) noexcept;
    ZDThread(const ZDThread&) = delete;
    ZDThread& operator=(const ZDThread&) = delete;

    // Starts proc(param) on a new thread, running at once. A thread held
    // before is closed first. False when the thread cannot be made (or proc
    // is null): nothing is held then, and GetLastError tells why; reporting
    // the failure is the caller's.
    bool Start(ZDThreadProc proc, void* param);
    // The same, but the thread does not run until Resume: its handle and id
    // can be stored (or its priority set) before it does anything.
    bool StartSuspended(ZDThreadProc proc, void* param);
    // The same with CreateThread, for a procedure of Win32's form.
    bool CreateSuspended(LPTHREAD_START_ROUTINE proc, void* param);
    // Lets a thread started suspended run; false without a thread or when
    // ResumeThread fails.
    bool Resume();

    // Waits up to timeoutMs for the thread to end; true once it has ended.
    // False without a thread, when the time ran out, or at once when called
    // on the thread itself (it would wait for ever).
    bool Wait(DWORD timeoutMs = INFINITE) const;
    // A thread is held and has not ended yet.
    bool IsRunning() const;
    // The caller is the held thread.
    bool IsCurrentThread() const;

    // Closes the handle without waiting; nothing when none is held.
    void Close();
    // Gives the handle to the caller, who closes it or keeps it; NULL when
    // none is held. The ZDThread is empty afterwards.
    HANDLE Release();

    HANDLE Handle() const { return handle; }
    DWORD Id() const { return id; }
    explicit operator bool() const { return handle != nullptr; }

    // Starts proc(param) on a thread whose handle is closed at once: nobody
    // waits for it. False when the thread cannot be made (proc then never runs).
    static bool StartDetached(ZDThreadProc proc, void* param);

private:
    bool Begin(ZDThreadProc proc, void* param, unsigned flags);
    // Holds a thread just made (nullptr: none was made).
    bool Hold(HANDLE started, DWORD threadId);

    HANDLE handle = nullptr;
    DWORD id = 0;
};

// A thread of the library's own, owned by one holder: started with Start,
// waited for and closed by Join or at the holder's end. Its owner first makes
// the thread's work end (a cancel, a wake), then joins it.
#pragma once

#include <windows.h>

#include <process.h>

class JoinedThread {
public:
    JoinedThread() = default;
    ~JoinedThread() { Join(); }
    JoinedThread(const JoinedThread&) = delete;
    JoinedThread& operator=(const JoinedThread&) = delete;

    // Runs proc(argument) on a new thread; false when none could be started.
    bool Start(unsigned(__stdcall* proc)(void*), void* argument) {
        Join();
        handle_ = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, proc, argument, 0, nullptr));
        return handle_ != nullptr;
    }
    // Started and not joined yet.
    bool Running() const { return handle_ != nullptr; }
    // Waits until the thread has ended; nothing when none runs.
    void Join() {
        if (!handle_)
            return;
        WaitForSingleObject(handle_, INFINITE);
        CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    HANDLE handle_ = nullptr;
};

/*
 * Gives each ZDThread at most one thread handle. Every start path refuses a null procedure, closes
 * any handle already held, creates the thread, and lets Hold store the handle and id only when
 * creation succeeded. A move transfers both the handle and the id and leaves the source empty, so
 * exactly one object closes a given handle. Close and Release both empty the object, but only
 * Close closes the handle.
 */
#include "services/ZDThread.h"

#include <process.h>

#include <utility>

ZDThread::~ZDThread() { Close(); }

ZDThread::ZDThread(ZDThread&& other) noexcept
    : handle(std::exchange(other.handle, nullptr)), id(std::exchange(other.id, 0)) {}

ZDThread& ZDThread::operator=(ZDThread&& other) noexcept {
    if (this != &other) {
        // The held handle is closed before this object takes over the other's handle; without the
        // self-move check, the object would close the very handle it is about to take.
        Close();
        handle = std::exchange(other.handle, nullptr);
        id = std::exchange(other.id, 0);
    }
    return *this;
}

bool ZDThread::Start(ZDThreadProc proc, void* param) { return Begin(proc, param, 0); }

bool ZDThread::StartSuspended(ZDThreadProc proc, void* param) { return Begin(proc, param, CREATE_SUSPENDED); }

namespace {

// The runtime treats a null procedure as an invalid parameter, which may end
// the process, and CreateThread would start a thread at address 0: both are
// refused before either is called.
bool RefuseNullProcedure() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
}

}  // namespace

bool ZDThread::Begin(ZDThreadProc proc, void* param, unsigned flags) {
    if (!proc)
        return RefuseNullProcedure();
    // This comes after the null check, so a refused start leaves the previously held thread in
    // place.
    Close();
    unsigned threadId = 0;
    // _beginthreadex returns 0 on failure, and the cast turns that into a null handle, which Hold
    // rejects.
    HANDLE started = (HANDLE)_beginthreadex(nullptr, 0, proc, param, flags, &threadId);
    return Hold(started, threadId);
}

bool ZDThread::CreateSuspended(LPTHREAD_START_ROUTINE proc, void* param) {
    if (!proc)
        return RefuseNullProcedure();
    Close();
    DWORD threadId = 0;
    HANDLE started = CreateThread(nullptr, 0, proc, param, CREATE_SUSPENDED, &threadId);
    return Hold(started, threadId);
}

bool ZDThread::Hold(HANDLE started, DWORD threadId) {
    if (!started)
        return false;
    handle = started;
    id = threadId;
    return true;
}

// ResumeThread returns the previous suspend count, so a thread that was never suspended gives 0
// and still counts as true.
bool ZDThread::Resume() { return handle && ResumeThread(handle) != (DWORD)-1; }

bool ZDThread::Wait(DWORD timeoutMs) const {
    if (!handle || IsCurrentThread())
        return false;
    return WaitForSingleObject(handle, timeoutMs) == WAIT_OBJECT_0;
}

bool ZDThread::IsRunning() const { return handle && WaitForSingleObject(handle, 0) == WAIT_TIMEOUT; }

bool ZDThread::IsCurrentThread() const { return handle && id == GetCurrentThreadId(); }

void ZDThread::Close() {
    if (handle)
        CloseHandle(handle);
    handle = nullptr;
    id = 0;
}

HANDLE ZDThread::Release() {
    id = 0;
    return std::exchange(handle, nullptr);
}

bool ZDThread::StartDetached(ZDThreadProc proc, void* param) {
    // The local object's destructor closes the handle on return; the thread itself runs on.
    ZDThread thread;
    return thread.Start(proc, param);
}

// Gives every main window a UI thread of its own, and runs the main thread's
// loop, which dispatches nothing and ends on WM_THREADMANAGER_EXIT.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <vector>

#include "core/ZDMyMutex.h"

// Thread messages of the manager thread (PostThreadMessageW, never dispatched).
#define WM_THREADMANAGER_ADD (WM_USER + 62)   // wParam: show command (0 means 1); lParam: new[] command line or null
#define WM_THREADMANAGER_EXIT (WM_USER + 69)  // ends ZDConvertThreadManager::Run

// The start record of a UI thread: made by AddThread, freed by the thread.
class ZDConvertThreadManager;
struct UiThreadParam {
    std::unique_ptr<wchar_t[]> commandLine;  // the copy, or null
    int showCommand;
    ZDConvertThreadManager* manager;  // the manager that lists the thread
};

struct ZDConvertThreadManagerTestAccess;

class ZDConvertThreadManager {
public:
    ZDConvertThreadManager();
    virtual ~ZDConvertThreadManager();

    ZDConvertThreadManager(const ZDConvertThreadManager&) = delete;
    ZDConvertThreadManager& operator=(const ZDConvertThreadManager&) = delete;

    // Starts a UI thread for the command line; its id, or 0 when none was started.
    DWORD AddThread(const wchar_t* commandLine, int showCommand);
    // The UI thread: takes over the UiThreadParam; its exit code is the wParam of its WM_QUIT.
    static DWORD WINAPI UiThreadProc(void* param);
    // Removes the handle from the list; null or an unknown handle does nothing.
    void RemoveThread(HANDLE handle);
    // The main thread's loop; 0 when WM_THREADMANAGER_EXIT arrives.
    int Run();
    // Waits up to timeoutMs for every UI thread ever started to end; true when they all did.
    bool WaitForThreads(DWORD timeoutMs);

    // The id of the thread in Run, 0 while Run is not running.
    DWORD ManagerThreadId() const { return m_managerThreadId.load(); }

private:
    friend struct ZDConvertThreadManagerTestAccess;

    // The listed handle of the thread with that id, or null.
    HANDLE FindThread(DWORD threadId);
    int ThreadCount();

    int m_threadCount = 0;
    // Written by the main thread, read by the exit thread.
    std::atomic<DWORD> m_managerThreadId{0};
    ZDMyMutex m_listLock;  // guards m_threadCount, m_threads and m_started
    // The handles are never closed: the process ends right after the manager goes.
    std::vector<HANDLE> m_threads;  // running UI threads, in order of creation
    std::vector<HANDLE> m_started;  // every UI thread ever started, for the wait at the end
};

extern ZDConvertThreadManager g_ThreadManager;

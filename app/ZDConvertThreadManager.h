// Gives every main window a UI thread of its own, and runs the main thread's
// loop, which dispatches nothing and ends on WM_THREADMANAGER_EXIT.
#pragma once

#include <windows.h>

#include <atomic>
#include <vector>

#include "core/ZDMyMutex.h"

// Thread messages of the manager thread (PostThreadMessageW, never dispatched).
#define WM_THREADMANAGER_ADD (WM_USER + 62)   // wParam: show command (0 means 1); lParam: new[] command line or NULL
#define WM_THREADMANAGER_EXIT (WM_USER + 69)  // ends ZDConvertThreadManager::Run

// The start record of a UI thread: made by AddThread, freed by the thread.
class ZDConvertThreadManager;
struct UiThreadParam {
    wchar_t* commandLine;  // new[] copy, or NULL
    int showCommand;
    ZDConvertThreadManager* manager;  // the manager that lists the thread
};

class ZDConvertThreadManager {
public:
    ZDConvertThreadManager();
    virtual ~ZDConvertThreadManager();

    ZDConvertThreadManager(const ZDConvertThreadManager&) = delete;
    ZDConvertThreadManager& operator=(const ZDConvertThreadManager&) = delete;

    // Starts a UI thread for the command line; its id, or 0 when none was started.
    DWORD AddThread(const wchar_t* commandLine, int showCommand);
    static DWORD WINAPI UiThreadProc(LPVOID param);
    // Removes the handle from the list; NULL or an unknown handle does nothing.
    void RemoveThread(HANDLE handle);
    // The main thread's loop; 0 when WM_THREADMANAGER_EXIT arrives.
    int Run();

    // The listed handle of the thread with that id, or NULL.
    HANDLE FindThread(DWORD threadId);
    // Waits up to timeoutMs for every UI thread ever started to end; true when they all did.
    bool WaitForThreads(DWORD timeoutMs);
    int ThreadCount();

    // The id of the thread in Run, 0 while Run is not running. Written by the
    // main thread, read by the exit thread.
    std::atomic<DWORD> managerThreadId{0};

private:
    ZDMyMutex listLock;  // guards threadCount, threads and started
    int threadCount = 0;
    std::vector<HANDLE> threads;  // running UI threads, in order of creation
    std::vector<HANDLE> started;  // every UI thread ever started, for the wait at the end
};

extern ZDConvertThreadManager g_ThreadManager;

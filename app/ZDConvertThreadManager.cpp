/*
 * Gives each main window a UI thread of its own and keeps their handles: m_threads holds the
 * running ones, which each thread removes at its end, and m_started holds every one, for the final
 * wait. AddThread hands the thread a UiThreadParam that the thread takes over; Run, on the main
 * thread, starts threads on WM_THREADMANAGER_ADD and ends on WM_THREADMANAGER_EXIT.
 */
#include "app/ZDConvertThreadManager.h"

#include <objbase.h>
#include <string.h>
#include <wchar.h>

#include "app/CConvertMainFrame.h"
#include "services/ZDThread.h"
#include "winui/CAppModule.h"
#include "winui/CMessageLoop.h"

// AddThread starts no thread once this many are listed as running, and returns 0.
#define MAX_UI_THREADS 0xFFFF

ZDConvertThreadManager g_ThreadManager;

ZDConvertThreadManager::ZDConvertThreadManager() {}

ZDConvertThreadManager::~ZDConvertThreadManager() {}

DWORD ZDConvertThreadManager::AddThread(const wchar_t* commandLine, int showCommand) {
    if (ThreadCount() == MAX_UI_THREADS) {
        MessageBoxW(nullptr, L"ERROR: Cannot create ANY MORE threads!!!", L"ZDAirplayConvert", MB_OK);
        return 0;
    }
    // The thread gets its own copy, terminator included, because Run deletes the posted string as
    // soon as AddThread returns.
    std::unique_ptr<wchar_t[]> copy;
    if (commandLine) {
        size_t length = wcslen(commandLine);
        copy.reset(new wchar_t[length + 1]);
        memcpy(copy.get(), commandLine, (length + 1) * sizeof(wchar_t));
    }
    auto param = std::make_unique<UiThreadParam>(UiThreadParam{std::move(copy), showCommand, this});

    // The thread starts only once its handle is listed, so that it always
    // finds itself when it removes itself.
    ZDThread thread;
    // On failure the record is freed here, since no thread exists to take it over.
    if (!thread.CreateSuspended(UiThreadProc, param.get())) {
        param.reset();
        MessageBoxW(nullptr, L"ERROR: Cannot create thread!!!", L"Error", MB_OK);
        return 0;
    }
    param.release();  // the thread's now
    {
        ZDMyMutexLocker lock(m_listLock);
        m_threads.push_back(thread.Handle());
        m_started.push_back(thread.Handle());
        m_threadCount++;
    }
    DWORD threadId = thread.Id();
    thread.Resume();
    thread.Release();  // the lists keep the handle
    return threadId;
}

DWORD WINAPI ZDConvertThreadManager::UiThreadProc(void* param) {
    // Taking the record on the first line means it is freed on every way out of the function.
    std::unique_ptr<UiThreadParam> start(static_cast<UiThreadParam*>(param));
    ZDConvertThreadManager* manager = start->manager;
    // The thread's folder dialog and shell calls need a single-threaded COM
    // apartment; it lasts for the thread's whole life.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    CMessageLoop loop;
    _Module.AddMessageLoop(&loop);
    int result = 0;
    {
        CConvertMainFrame frame;
        // The frame narrows the path it takes from the command line itself.
        std::wstring commandLine = start->commandLine ? start->commandLine.get() : L"";
        frame.StartUp(commandLine, start->showCommand);
        frame.CenterWindow(nullptr);
        frame.ShowWindow(SW_SHOWNORMAL);
        frame.UpdateWindow();
        // Only StartUp needs the record's fields, so it is freed before the loop, which may run
        // long.
        start.reset();

        result = loop.Run();
        _Module.RemoveMessageLoop();
        // Removal from m_threads frees a place below MAX_UI_THREADS, but m_started keeps the
        // handle, so WaitForThreads still waits for the frame's destruction and the COM teardown.
        manager->RemoveThread(manager->FindThread(GetCurrentThreadId()));
        // The frame goes only once its export worker has ended (its destructor waits).
    }
    // CoInitializeEx's S_FALSE also counts as success, so every successful call gets its
    // CoUninitialize.
    if (SUCCEEDED(com))
        CoUninitialize();
    return DWORD(result);
}

void ZDConvertThreadManager::RemoveThread(HANDLE handle) {
    if (!handle)
        return;
    ZDMyMutexLocker lock(m_listLock);
    for (auto it = m_threads.begin(); it != m_threads.end(); ++it) {
        if (*it == handle) {
            m_threads.erase(it);
            m_threadCount--;
            return;
        }
    }
}

HANDLE ZDConvertThreadManager::FindThread(DWORD threadId) {
    ZDMyMutexLocker lock(m_listLock);
    for (HANDLE thread : m_threads) {
        if (GetThreadId(thread) == threadId)
            return thread;
    }
    return nullptr;
}

int ZDConvertThreadManager::ThreadCount() {
    ZDMyMutexLocker lock(m_listLock);
    return m_threadCount;
}

bool ZDConvertThreadManager::WaitForThreads(DWORD timeoutMs) {
    std::vector<HANDLE> waiting;
    {
        ZDMyMutexLocker lock(m_listLock);
        waiting = m_started;
    }
    // One deadline covers the whole list: with 30000 ms and a first thread ending after 20000 ms,
    // the second may wait only the 10000 ms left.
    DWORD deadline = GetTickCount() + timeoutMs;
    for (HANDLE thread : waiting) {
        DWORD now = GetTickCount();
        // The signed difference stays right across GetTickCount's wraparound; past the deadline
        // the wait is 0, so a thread still running fails at once.
        DWORD left = (int)(deadline - now) > 0 ? deadline - now : 0;
        if (WaitForSingleObject(thread, left) != WAIT_OBJECT_0)
            return false;
    }
    return true;
}

int ZDConvertThreadManager::Run() {
    MSG msg;
    // Creates this thread's message queue before its id is published, so thread messages posted to
    // that id are not refused.
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    DefWindowProcW(nullptr, 0, 0, 0);
    m_managerThreadId = GetCurrentThreadId();
    for (;;) {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == -1)
            break;
        if (got == 0) {
            // WM_QUIT does not end this loop; only the exit message does.
            MessageBeep(0xFFFFFFFF);
            continue;
        }
        // Messages for a window are dropped without dispatch; only thread messages reach the
        // checks below.
        if (msg.hwnd)
            continue;
        if (msg.message == WM_THREADMANAGER_ADD) {
            wchar_t* commandLine = (wchar_t*)msg.lParam;
            AddThread(commandLine, msg.wParam ? (int)msg.wParam : 1);
            // The posted string is freed here whether or not a thread started, because AddThread
            // copies it.
            delete[] commandLine;
        } else if (msg.message == WM_THREADMANAGER_EXIT) {
            break;
        }
    }
    m_managerThreadId = 0;
    return 0;
}

#include "app/ZDConvertThreadManager.h"

#include <objbase.h>
#include <string.h>
#include <wchar.h>

#include "app/CConvertMainFrame.h"
#include "core/TextConvert.h"
#include "winui/CAppModule.h"
#include "winui/CMessageLoop.h"

#define MAX_UI_THREADS 0xFFFF

ZDConvertThreadManager g_ThreadManager;

ZDConvertThreadManager::ZDConvertThreadManager() {}

// The handles are never closed: the process ends right after the manager goes.
ZDConvertThreadManager::~ZDConvertThreadManager() {}

DWORD ZDConvertThreadManager::AddThread(const wchar_t* commandLine, int showCommand) {
    if (ThreadCount() == MAX_UI_THREADS) {
        MessageBoxW(NULL, L"ERROR: Cannot create ANY MORE threads!!!", L"ZDAirplayConvert", MB_OK);
        return 0;
    }
    wchar_t* copy = NULL;
    if (commandLine) {
        size_t length = wcslen(commandLine);
        copy = new wchar_t[length + 1];
        memcpy(copy, commandLine, (length + 1) * sizeof(wchar_t));
    }
    UiThreadParam* param = new UiThreadParam{copy, showCommand, this};

    // The thread starts only once its handle is listed, so that it always
    // finds itself when it removes itself.
    DWORD threadId = 0;
    HANDLE thread = CreateThread(NULL, 0, UiThreadProc, param, CREATE_SUSPENDED, &threadId);
    if (!thread) {
        delete[] param->commandLine;
        delete param;
        MessageBoxW(NULL, L"ERROR: Cannot create thread!!!", L"Error", MB_OK);
        return 0;
    }
    {
        ZDMyMutexLocker lock(listLock);
        threads.push_back(thread);
        started.push_back(thread);
        threadCount++;
    }
    ResumeThread(thread);
    return threadId;
}

DWORD WINAPI ZDConvertThreadManager::UiThreadProc(LPVOID param) {
    UiThreadParam* start = (UiThreadParam*)param;
    ZDConvertThreadManager* manager = start->manager;
    // The thread's folder dialog and shell calls need a single-threaded COM
    // apartment; it lasts for the thread's whole life.
    HRESULT com = CoInitializeEx(NULL, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    CMessageLoop loop;
    _Module.AddMessageLoop(&loop);
    int result = 0;
    {
        CConvertMainFrame frame;
        std::string commandLine = WideToAnsi(start->commandLine ? start->commandLine : L"");
        frame.StartUp(commandLine, start->showCommand);
        frame.CenterWindow(NULL);
        frame.ShowWindow(SW_SHOWNORMAL);
        frame.UpdateWindow();
        delete[] start->commandLine;
        delete start;

        result = loop.Run();
        _Module.RemoveMessageLoop();
        manager->RemoveThread(manager->FindThread(GetCurrentThreadId()));
        // The frame goes only once its export worker has ended (its destructor waits).
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    return (DWORD)result;
}

void ZDConvertThreadManager::RemoveThread(HANDLE handle) {
    if (!handle)
        return;
    ZDMyMutexLocker lock(listLock);
    for (auto it = threads.begin(); it != threads.end(); ++it) {
        if (*it == handle) {
            threads.erase(it);
            threadCount--;
            return;
        }
    }
}

HANDLE ZDConvertThreadManager::FindThread(DWORD threadId) {
    ZDMyMutexLocker lock(listLock);
    for (HANDLE thread : threads) {
        if (GetThreadId(thread) == threadId)
            return thread;
    }
    return NULL;
}

int ZDConvertThreadManager::ThreadCount() {
    ZDMyMutexLocker lock(listLock);
    return threadCount;
}

bool ZDConvertThreadManager::WaitForThreads(DWORD timeoutMs) {
    std::vector<HANDLE> waiting;
    {
        ZDMyMutexLocker lock(listLock);
        waiting = started;
    }
    DWORD deadline = GetTickCount() + timeoutMs;
    for (HANDLE thread : waiting) {
        DWORD now = GetTickCount();
        DWORD left = (int)(deadline - now) > 0 ? deadline - now : 0;
        if (WaitForSingleObject(thread, left) != WAIT_OBJECT_0)
            return false;
    }
    return true;
}

int ZDConvertThreadManager::Run() {
    MSG msg;
    PeekMessageW(&msg, NULL, WM_USER, WM_USER, PM_NOREMOVE);
    DefWindowProcW(NULL, 0, 0, 0);
    managerThreadId = GetCurrentThreadId();
    for (;;) {
        BOOL got = GetMessageW(&msg, NULL, 0, 0);
        if (got == -1)
            break;
        if (got == 0) {
            // WM_QUIT does not end this loop; only the exit message does.
            MessageBeep(0xFFFFFFFF);
            continue;
        }
        if (msg.hwnd)
            continue;
        if (msg.message == WM_THREADMANAGER_ADD) {
            wchar_t* commandLine = (wchar_t*)msg.lParam;
            AddThread(commandLine, msg.wParam ? (int)msg.wParam : 1);
            delete[] commandLine;
        } else if (msg.message == WM_THREADMANAGER_EXIT) {
            break;
        }
    }
    managerThreadId = 0;
    return 0;
}

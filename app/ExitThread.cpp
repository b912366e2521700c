#include "app/ExitThread.h"

#include <windows.h>

#include <process.h>
#include <stdio.h>

#include "app/ZDConvertThreadManager.h"

void StartExitThread(void* frame) {
    for (;;) {
        HANDLE thread = (HANDLE)_beginthreadex(NULL, 0, ExitThreadProc, frame, CREATE_SUSPENDED, NULL);
        if (thread) {
            ResumeThread(thread);
            CloseHandle(thread);
            return;
        }
        printf("start exit thread failed,errno:%d\n", (int)GetLastError());
        Sleep(16);
    }
}

unsigned __stdcall ExitThreadProc(void*) {
    Sleep(100);
    PostThreadManagerExit();
    return 0;
}

void PostThreadManagerExit() {
    DWORD id = g_ThreadManager.managerThreadId.load();
    if (id == 0)
        return;
    while (!PostThreadMessageW(id, WM_THREADMANAGER_EXIT, 0, 0)) {
        // A loop that has ended in the meantime takes no more messages.
        if (g_ThreadManager.managerThreadId.load() != id)
            return;
        Sleep(8);
    }
}

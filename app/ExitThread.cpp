#include "app/ExitThread.h"

#include <windows.h>

#include <stdio.h>

#include "app/ZDConvertThreadManager.h"
#include "services/ZDThread.h"

void StartExitThread(void* frame) {
    for (;;) {
        // Nobody waits for the thread: its handle goes with the ZDThread.
        ZDThread thread;
        if (thread.StartSuspended(ExitThreadProc, frame)) {
            thread.Resume();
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
    DWORD id = g_ThreadManager.ManagerThreadId();
    if (id == 0)
        return;
    while (!PostThreadMessageW(id, WM_THREADMANAGER_EXIT, 0, 0)) {
        // A loop that has ended in the meantime takes no more messages.
        if (g_ThreadManager.ManagerThreadId() != id)
            return;
        Sleep(8);
    }
}

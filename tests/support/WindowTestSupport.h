// Helpers for window tests: pumping the thread's queue and a UI thread that runs
// a function and ends within a generous watchdog.
#pragma once

#include <windows.h>

#include <functional>

namespace wintest {

// The window's extended style.
inline DWORD ExStyle(HWND window) { return DWORD(::GetWindowLongPtrW(window, GWL_EXSTYLE)); }

// Dispatches everything queued for this thread (WM_QUIT is left in the queue).
inline void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        if (msg.message == WM_QUIT)
            return;
        PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Removes a pending WM_QUIT and returns whether there was one.
inline bool TakeQuit(WPARAM* code = nullptr) {
    MSG msg;
    Pump();
    if (!PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        return false;
    if (code)
        *code = msg.wParam;
    return true;
}

// Runs body on a new thread; true when it finished within the watchdog.
inline bool RunOnThread(std::function<void()> body, DWORD watchdogMs = 30000) {
    struct Ctx {
        std::function<void()> body;
    };
    Ctx ctx{std::move(body)};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            static_cast<Ctx*>(p)->body();
            return 0;
        },
        &ctx, 0, nullptr);
    if (!thread)
        return false;
    DWORD wait = WaitForSingleObject(thread, watchdogMs);
    if (wait != WAIT_OBJECT_0) {
        TerminateThread(thread, 1);
        CloseHandle(thread);
        return false;
    }
    CloseHandle(thread);
    return true;
}

}  // namespace wintest

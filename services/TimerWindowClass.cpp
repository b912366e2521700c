/*
 * Registers one process-wide window class whose procedure passes every message to DefWindowProcW.
 * InitTimerWindowClass records the instance and value under a lock and registers only until one
 * call has succeeded.
 */
#include "services/TimerWindowClass.h"


#include "core/ZDMyMutex.h"

namespace {

const wchar_t kTimerWindowClass[] = L"Timer_WindowClass";

// Guards the three values below.
ZDMyMutex& ClassLock() {
    // Made on first use and never deleted, so the lock is not destroyed during static destruction.
    static ZDMyMutex* lock = new ZDMyMutex();
    return *lock;
}
bool g_classRegistered = false;
HINSTANCE g_classInstance = nullptr;
LONG_PTR g_classValue = 0;  // kept for the caller; nothing reads it

}  // namespace

int InitTimerWindowClass(HINSTANCE instance, LONG_PTR value) {
    ZDMyMutexLocker hold(ClassLock());
    g_classInstance = instance;
    g_classValue = value;
    if (g_classRegistered)
        return 1;
    // A failed registration leaves the flag false, so a later call tries again while still under
    // the lock.
    if (RegisterTimerWindowClass(instance))
        g_classRegistered = true;
    return g_classRegistered ? 1 : 0;
}

ATOM RegisterTimerWindowClass(HINSTANCE instance) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = TimerWindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    wc.hIconSm = LoadIconW(nullptr, IDI_APPLICATION);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = kTimerWindowClass;
    return RegisterClassExW(&wc);
}

LRESULT CALLBACK TimerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

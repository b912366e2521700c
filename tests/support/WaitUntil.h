// A watchdog wait for tests: polls a condition until it holds, so that a test
// that would otherwise hang fails instead. Header only.
#pragma once

#include <windows.h>

namespace testwait {

// Whether the wait dispatches this thread's messages while it polls (for a
// test whose condition needs its own windows answered).
enum class Messages { Left, Dispatched };

// Polls the condition every few milliseconds; false when watchdogMs ran out.
template <class Condition>
bool WaitUntil(Condition condition, DWORD watchdogMs = 5000, Messages messages = Messages::Left) {
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > watchdogMs)
            return false;
        if (messages == Messages::Dispatched) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
        }
        Sleep(5);
    }
    return true;
}

}  // namespace testwait

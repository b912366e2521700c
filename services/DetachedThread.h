// A short-lived thread that nobody waits for.
#pragma once

#include <windows.h>

// Runs proc(param) on a new thread whose handle is not kept; false when the
// thread cannot start (proc then never runs).
bool StartDetachedThread(LPTHREAD_START_ROUTINE proc, void* param);

// What the tests reach of a ZDConvertThreadManager beyond its public face:
// its count of UI threads and the handle it lists for a thread.
#pragma once

#include "app/ZDConvertThreadManager.h"

struct ZDConvertThreadManagerTestAccess {
    static int ThreadCount(ZDConvertThreadManager& manager) { return manager.ThreadCount(); }
    static HANDLE FindThread(ZDConvertThreadManager& manager, DWORD threadId) { return manager.FindThread(threadId); }
};

/*
 * Starts a thread and closes its handle at once, so nothing can wait on it.
 */
#include "services/DetachedThread.h"

bool StartDetachedThread(LPTHREAD_START_ROUTINE proc, void* param) {
    HANDLE thread = CreateThread(NULL, 0, proc, param, 0, NULL);
    if (!thread)
        return false;
    CloseHandle(thread);
    return true;
}

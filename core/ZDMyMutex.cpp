/*
 * Wraps a Windows critical section as a recursive lock and counts the holder's entries in depth,
 * which rises after each successful enter and falls before each leave.
 */
#include "core/ZDMyMutex.h"

ZDMyMutex::ZDMyMutex() : depth(0), reserved(0) { InitializeCriticalSection(&cs); }

ZDMyMutex::~ZDMyMutex() {
    DeleteCriticalSection(&cs);
    reserved = 0;
    text1.clear();
    text2.clear();
    depth = 0;
}

void ZDMyMutex::Lock() {
    EnterCriticalSection(&cs);
    depth++;
}

bool ZDMyMutex::TryLock() {
    if (!TryEnterCriticalSection(&cs))
        return false;
    depth++;
    return true;
}

void ZDMyMutex::Unlock() {
    depth--;
    LeaveCriticalSection(&cs);
}

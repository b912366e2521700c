// Recursive lock over a critical section, with the holder's entry depth.
#pragma once

#include <windows.h>

#include <string>

struct ZDMyMutexTestAccess;

class ZDMyMutex {
public:
    ZDMyMutex();
    virtual ~ZDMyMutex();

    ZDMyMutex(const ZDMyMutex&) = delete;
    ZDMyMutex& operator=(const ZDMyMutex&) = delete;

    void Lock();
    // Takes the lock when it is free or already held by this thread.
    // kept: no caller in this program
    bool TryLock();
    void Unlock();

private:
    friend struct ZDMyMutexTestAccess;
    int depth;  // entries of the holding thread not yet released; 0 when free
    // kept: written, read by nothing
    int reserved;
    // kept: written, read by nothing
    std::string text1;
    // kept: written, read by nothing
    std::string text2;
    CRITICAL_SECTION cs;
};

// Holds a ZDMyMutex for the rest of the scope.
class ZDMyMutexLocker {
public:
    explicit ZDMyMutexLocker(ZDMyMutex& m) : mutex(m) { mutex.Lock(); }
    ~ZDMyMutexLocker() { mutex.Unlock(); }
    ZDMyMutexLocker(const ZDMyMutexLocker&) = delete;
    ZDMyMutexLocker& operator=(const ZDMyMutexLocker&) = delete;

private:
    ZDMyMutex& mutex;
};

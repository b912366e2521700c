// Holds an SRW lock exclusively for its scope.
#pragma once

#include <windows.h>

class SrwHold {
public:
    explicit SrwHold(SRWLOCK* lock) : lock_(lock) { AcquireSRWLockExclusive(lock_); }
    SrwHold(const SrwHold&) = delete;
    SrwHold& operator=(const SrwHold&) = delete;
    ~SrwHold() { ReleaseSRWLockExclusive(lock_); }

private:
    SRWLOCK* lock_;
};

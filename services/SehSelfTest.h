// Structured-exception self-test: functions that exercise guarded regions
// (filters and termination handlers) and the language's own exceptions, and
// print a fixed trace of lines to standard output showing which handlers ran
// and in which order.
#pragma once

#include <windows.h>

// The filter of every guarded region of the self-test: 1 for any code.
int SehHandleAll(DWORD code);
// Prints "in filter." and whether the code is an access violation; 1 for
// EXCEPTION_ACCESS_VIOLATION, else 0.
// kept: no caller in this program
int SehTestFilter(DWORD code);

// Release a block inside a guarded region; a structured exception raised by
// the release is reported on standard output and swallowed. For the
// self-test only: nothing else should hide faults this way.
// kept: no caller in this program
void SehSafeFree(void* block);     // free
void SehSafeDelete(void* object);  // ::operator delete
// kept: no caller in this program
void SehSafeDeleteArray(void* array);  // ::operator delete[]

// Trace: "ddddd".
// kept: no caller in this program
void SehTestThrowInt();
// Trace: hello, the try line, delete 0, delete 1, the normal termination lines, world.
// kept: no caller in this program
void SehTestNewDelete();
// Trace: hello, in try, in try, the abnormal termination lines, in except, world.
// kept: no caller in this program
void SehTestAccessViolation();

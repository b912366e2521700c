/*
 * Counts the processors that the process may run on, using the system's count when that fails, and
 * gives at least one.
 */
#include "Processors.h"

#include <windows.h>

int ProcessorCount() {
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        int count = 0;
        // This clears the lowest set bit on each step; for example, mask 0b1010 gives 2.
        for (; process != 0; process &= process - 1)
            count++;
        return count;
    }
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? int(info.dwNumberOfProcessors) : 1;
}

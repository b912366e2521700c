// Whether every heap of the test's process is intact, as HeapValidate finds
// it. A write past the end of a heap block breaks the records of the block
// after it; this finds it at once, where the process itself may run on for a
// while before it crashes, or not crash at all. Header only.
#pragma once

#include <windows.h>

#include <vector>

namespace heapcheck {

inline bool ProcessHeapsIntact() {
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
    DWORD count = GetProcessHeaps(DWORD(heaps.size()), heaps.data());
    if (count == 0 || count > heaps.size())
        return false;
    for (DWORD i = 0; i < count; i++)
        if (!HeapValidate(heaps[i], 0, nullptr))
            return false;
    return true;
}

}  // namespace heapcheck

/*
 * Runs one thread's message loop: each message goes first to the registered filters, newest first,
 * and is translated and dispatched only when none consumes it. Whenever the queue is empty after a
 * message that counts as idle, the idle handlers run until none asks for more. The loop ends on
 * WM_QUIT.
 */
#include "winui/CMessageLoop.h"

#include <algorithm>

// Appends any non-null item, also one the list holds already (it is then
// called as often as it was added).
template <class T>
static BOOL AppendNonNull(std::vector<T*>& list, T* item) {
    if (item == nullptr)
        return FALSE;
    list.push_back(item);
    return TRUE;
}

template <class T>
static BOOL RemoveOne(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end())
        return FALSE;
    list.erase(it);
    return TRUE;
}

BOOL CMessageLoop::AddMessageFilter(CMessageFilter* filter) { return AppendNonNull(m_filters, filter); }
BOOL CMessageLoop::RemoveMessageFilter(CMessageFilter* filter) { return RemoveOne(m_filters, filter); }
BOOL CMessageLoop::AddIdleHandler(CIdleHandler* handler) { return AppendNonNull(m_idleHandlers, handler); }
BOOL CMessageLoop::RemoveIdleHandler(CIdleHandler* handler) { return RemoveOne(m_idleHandlers, handler); }

BOOL CMessageLoop::PreTranslateMessage(MSG* msg) {
    // By index: a filter may remove itself or others (its window being destroyed).
    for (size_t i = m_filters.size(); i-- > 0;) {
        // When a filter removed more than one entry, i can point past the shrunk list; such
        // indexes are skipped instead of read.
        if (i >= m_filters.size())
            continue;
        if (m_filters[i]->PreTranslateMessage(msg))
            return TRUE;
    }
    return FALSE;
}

BOOL CMessageLoop::OnIdle(int) {
    BOOL more = FALSE;
    for (size_t i = 0; i < m_idleHandlers.size(); ++i) {
        if (m_idleHandlers[i]->OnIdle())
            more = TRUE;
    }
    return more;
}

BOOL CMessageLoop::IsIdleMessage(const MSG* msg) {
    switch (msg->message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_PAINT:
    case WM_TIMER:
    case 0x0118:  // the system's caret-blink timer
        return FALSE;
    default: return TRUE;
    }
}

int CMessageLoop::Run() {
    bool idle = true;
    int idleCount = 0;
    MSG msg = {};
    for (;;) {
        // Idle handlers run with counts 0, 1, 2, … while nothing is queued, until a round returns
        // FALSE; then GetMessageW blocks.
        while (idle && !::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(idleCount++))
                idle = false;
        }
        BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        // A GetMessageW error (-1) is retried instead of ending the loop.
        if (got == -1)
            continue;
        if (got == 0)
            break;
        if (!PreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        // Resets the count, so the next empty queue starts idle rounds at 0 again.
        if (IsIdleMessage(&msg)) {
            idle = true;
            idleCount = 0;
        }
    }
    // msg now holds WM_QUIT, whose wParam is the exit code.
    return int(msg.wParam);
}

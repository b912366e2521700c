// The message loop of a UI thread, with message filters (asked first about each
// message: TRUE means consumed) and idle handlers (called when the queue runs
// empty). Windows register themselves with the loop of their thread, found
// through the application module:
//
//   CMessageLoop loop;
//   _Module.AddMessageLoop(&loop);
//   ... create windows ...
//   int code = loop.Run();        // the wParam of WM_QUIT
//   _Module.RemoveMessageLoop();
//
// A loop, its filters and handlers belong to the thread that runs it; no lock.
#pragma once

#include <windows.h>

#include <vector>

class CMessageFilter {
public:
    virtual BOOL PreTranslateMessage(MSG* msg) = 0;

protected:
    ~CMessageFilter() = default;
};

class CIdleHandler {
public:
    virtual BOOL OnIdle() = 0;

protected:
    ~CIdleHandler() = default;
};

class CMessageLoop {
public:
    virtual ~CMessageLoop() = default;

    // Each add refuses a null pointer; each remove is FALSE when the item was not added.
    BOOL AddMessageFilter(CMessageFilter* filter);
    BOOL RemoveMessageFilter(CMessageFilter* filter);
    BOOL AddIdleHandler(CIdleHandler* handler);
    BOOL RemoveIdleHandler(CIdleHandler* handler);

    // Runs until WM_QUIT and returns its wParam. Messages that no filter consumes
    // are translated and dispatched.
    int Run();

    // The filters, last added first; TRUE when one consumed the message.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Every idle handler; FALSE when none asks for more idle time.
    virtual BOOL OnIdle(int idleCount);
    // Messages after which the queue counts as idle again (not mouse moves, paints or timer ticks).
    static BOOL IsIdleMessage(const MSG* msg);

private:
    std::vector<CMessageFilter*> m_filters;
    std::vector<CIdleHandler*> m_idleHandlers;
};

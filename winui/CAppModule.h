// The application module: the process's instance and resource instance, and the
// message loop of each UI thread (by thread id), which windows look up to
// register their filters and idle handlers. One process-wide object, _Module.
//
//   _Module.Init(nullptr, hInstance);  ...  _Module.Term();
//
// Before Init the instances are the executable's. The loop map belongs to the
// module and is guarded by its lock; each loop itself belongs to its thread.
#pragma once

#include <windows.h>

#include <map>

#include "core/ZDMyMutex.h"
#include "winui/CMessageLoop.h"

class CAppModule {
public:
    // objectMap and libid are accepted for the callers' sake and not used.
    HRESULT Init(const void* objectMap, HINSTANCE instance, const GUID* libid = nullptr);
    void Term();

    HINSTANCE GetModuleInstance() const;
    HINSTANCE GetResourceInstance() const;

    // Registers the calling thread's loop; FALSE for null or when the thread has one.
    BOOL AddMessageLoop(CMessageLoop* loop);
    // Forgets the calling thread's loop; FALSE when it had none.
    BOOL RemoveMessageLoop();
    // The loop of a thread (default: the calling one), or null.
    CMessageLoop* GetMessageLoop(DWORD threadId = ::GetCurrentThreadId()) const;

private:
    HINSTANCE m_instance = nullptr;
    HINSTANCE m_resourceInstance = nullptr;
    mutable ZDMyMutex m_lock;  // guards m_loops
    std::map<DWORD, CMessageLoop*> m_loops;
};

extern CAppModule _Module;

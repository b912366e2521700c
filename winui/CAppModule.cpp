/*
 * Defines the process-wide _Module. Init stores one handle as both the module and the resource
 * instance, and the getters fall back to the executable's handle until then. Each thread's loop is
 * kept by thread id under m_lock.
 */
#include "winui/CAppModule.h"

CAppModule _Module;

HRESULT CAppModule::Init(const void*, HINSTANCE instance, const GUID*) {
    m_instance = instance;
    m_resourceInstance = instance;
    return S_OK;
}

void CAppModule::Term() {
    ZDMyMutexLocker lock(m_lock);
    m_loops.clear();
}

HINSTANCE CAppModule::GetModuleInstance() const { return m_instance ? m_instance : ::GetModuleHandleW(nullptr); }

HINSTANCE CAppModule::GetResourceInstance() const {
    return m_resourceInstance ? m_resourceInstance : GetModuleInstance();
}

BOOL CAppModule::AddMessageLoop(CMessageLoop* loop) {
    if (loop == nullptr)
        return FALSE;
    ZDMyMutexLocker lock(m_lock);
    // emplace keeps an existing entry, so a second loop on the same thread gets FALSE.
    return m_loops.emplace(::GetCurrentThreadId(), loop).second;
}

BOOL CAppModule::RemoveMessageLoop() {
    ZDMyMutexLocker lock(m_lock);
    return m_loops.erase(::GetCurrentThreadId()) != 0;
}

CMessageLoop* CAppModule::GetMessageLoop(DWORD threadId) const {
    ZDMyMutexLocker lock(m_lock);
    auto it = m_loops.find(threadId);
    return it == m_loops.end() ? nullptr : it->second;
}

/*
 * Registers the window classes behind CWindowImpl and runs the one window procedure they share.
 * CreateBound registers the class record through CWndClassInfo::Register, which also hands back
 * the default procedure. It then parks the object in a per-thread slot and calls CreateWindowExW.
 * On the window's first message, WindowProc takes the object from that slot and stores it and the
 * default procedure in window properties, where every later message finds them. Unhandled
 * messages, and windows whose object is gone, go to the saved default procedure.
 */
#include "winui/CWindowImpl.h"

#include <cstdio>

#include "core/ZDMyMutex.h"

namespace {

// The properties that hold a window's object and its default procedure.
const wchar_t kObjectProperty[] = L"winui.object";
const wchar_t kDefaultProcProperty[] = L"winui.default";

// The object whose window is being created on this thread, until its first message.
thread_local CWindowImplRoot* t_creating = nullptr;

HINSTANCE ProcessInstance() { return ::GetModuleHandleW(nullptr); }

}  // namespace

ZDMyMutex& CWndClassInfo::RegistrationLock() {
    static ZDMyMutex lock;  // guards every class record of the process
    return lock;
}

ATOM CWndClassInfo::Register(WNDPROC wndProc, WNDPROC* superProc) {
    ZDMyMutexLocker lock(RegistrationLock());
    // Only the first call registers. Later calls just return the stored atom and default
    // procedure, so patching wc after that has no effect.
    if (atom == 0) {
        HINSTANCE instance = ProcessInstance();
        WNDCLASSEXW cls = wc;
        cls.cbSize = sizeof(cls);
        if (origName != nullptr) {
            WNDCLASSEXW orig = {};
            orig.cbSize = sizeof(orig);
            // System classes are found with a null instance and classes of this module under its
            // own instance; if neither lookup succeeds, registration fails with 0.
            if (!::GetClassInfoExW(nullptr, origName, &orig) && !::GetClassInfoExW(instance, origName, &orig))
                return 0;
            defaultProc = orig.lpfnWndProc;
            LPCWSTR name = wc.lpszClassName;
            cls = orig;
            cls.cbSize = sizeof(cls);
            cls.lpszClassName = name;
            // The new class is registered without CS_GLOBALCLASS unless wc.style itself sets it,
            // because wc.style is ORed in afterwards.
            cls.style &= ~CS_GLOBALCLASS;
            // A patched record wins over the original class's fields.
            cls.style |= wc.style;
            if (wc.hIcon)
                cls.hIcon = wc.hIcon;
            if (wc.hIconSm)
                cls.hIconSm = wc.hIconSm;
            if (wc.hbrBackground)
                cls.hbrBackground = wc.hbrBackground;
        } else {
            defaultProc = ::DefWindowProcW;
            if (cls.hCursor == nullptr && cursorId != nullptr)
                cls.hCursor = ::LoadCursorW(systemCursor ? nullptr : instance, cursorId);
        }
        cls.hInstance = instance;
        cls.lpfnWndProc = wndProc;
        // A record without a name gets one made from its address.
        if (cls.lpszClassName == nullptr) {
            swprintf(autoName, 40, L"winui:%p", static_cast<void*>(this));
            cls.lpszClassName = autoName;
            wc.lpszClassName = autoName;
        }
        atom = ::RegisterClassExW(&cls);
        // A class of the same name that is already registered is reused: GetClassInfoExW returns
        // its atom, or 0 if it cannot be found.
        if (atom == 0 && ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS) {
            WNDCLASSEXW existing = {};
            existing.cbSize = sizeof(existing);
            atom = ATOM(::GetClassInfoExW(instance, cls.lpszClassName, &existing));
        }
    }
    if (superProc)
        *superProc = defaultProc;
    return atom;
}

LRESULT CWindowImplRoot::DefWindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return ::CallWindowProcW(m_pfnSuperWindowProc, BoundHandle(), uMsg, wParam, lParam);
}

LRESULT CWindowImplRoot::DefWindowProc() {
    if (m_pCurrentMsg == nullptr)
        return 0;
    return ::CallWindowProcW(m_pfnSuperWindowProc, m_pCurrentMsg->hwnd, m_pCurrentMsg->message, m_pCurrentMsg->wParam,
                             m_pCurrentMsg->lParam);
}

void CWindowImplRoot::Unbind(HWND hWnd) {
    if (hWnd != nullptr && ::GetPropW(hWnd, kObjectProperty) == this)
        ::RemovePropW(hWnd, kObjectProperty);
}

HWND CWindowImplRoot::CreateBound(CWndClassInfo& info, HWND parent, const RECT* rect, LPCWSTR name, DWORD style,
                                  DWORD exStyle, HMENU menuOrId, LPVOID param) {
    if (BoundHandle() != nullptr)
        return nullptr;  // one window per object
    ATOM atom = info.Register(GetWindowProc(), &m_pfnSuperWindowProc);
    if (atom == 0)
        return nullptr;
    // With rect null, the position is CW_USEDEFAULT and the width and height are 0. A rect of
    // {10,20,110,70} gives x 10, y 20, width 100 and height 50.
    RECT r = rect ? *rect : RECT{CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};
    int width = r.right - r.left, height = r.bottom - r.top;
    if (rect == nullptr)
        width = height = 0;
    // The slot must be set before CreateWindowExW, which delivers the window's first messages
    // before it returns; WindowProc clears the slot when it binds.
    t_creating = this;
    HWND hWnd = ::CreateWindowExW(exStyle, MAKEINTATOM(atom), name, style, r.left, r.top, width, height, parent,
                                  menuOrId, ProcessInstance(), param);
    // A window that never got a message (failed creation) leaves the slot set.
    if (t_creating == this)
        t_creating = nullptr;
    return hWnd;
}

LRESULT CALLBACK CWindowImplRoot::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<CWindowImplRoot*>(::GetPropW(hWnd, kObjectProperty));
    if (self == nullptr) {
        auto proc = reinterpret_cast<WNDPROC>(::GetPropW(hWnd, kDefaultProcProperty));
        // A window without the object property counts as orphaned when a default procedure was
        // saved for it (its object has unbound) or when no creation is pending on this thread.
        // Otherwise this is the first message of the window being created here.
        if (proc != nullptr || t_creating == nullptr) {
            // A window whose object is gone (or one made without an object).
            if (uMsg == WM_NCDESTROY)
                ::RemovePropW(hWnd, kDefaultProcProperty);
            if (proc == nullptr)
                return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
            return ::CallWindowProcW(proc, hWnd, uMsg, wParam, lParam);
        }
        self = t_creating;
        t_creating = nullptr;
        self->BoundHandle() = hWnd;
        ::SetPropW(hWnd, kObjectProperty, self);
        ::SetPropW(hWnd, kDefaultProcProperty, reinterpret_cast<HANDLE>(self->m_pfnSuperWindowProc));
    }

    MSG current = {hWnd, uMsg, wParam, lParam, 0, {0, 0}};
    // Saving the outer message lets a SendMessage to this window from inside a handler nest:
    // GetCurrentMessage points at the inner message only while it runs.
    const MSG* outer = self->m_pCurrentMsg;
    self->m_pCurrentMsg = &current;
    LRESULT result = 0;
    BOOL handled = self->ProcessWindowMessage(hWnd, uMsg, wParam, lParam, result, 0);
    self->m_pCurrentMsg = outer;
    if (!handled)
        result = ::CallWindowProcW(self->m_pfnSuperWindowProc, hWnd, uMsg, wParam, lParam);

    // After WM_NCDESTROY both properties are removed and the handle is cleared, so later messages
    // cannot reach the object; self is not used after OnFinalMessage.
    if (uMsg == WM_NCDESTROY) {
        ::RemovePropW(hWnd, kObjectProperty);
        ::RemovePropW(hWnd, kDefaultProcProperty);
        // Written through a volatile reference: another thread may wait for it.
        *static_cast<HWND volatile*>(&self->BoundHandle()) = nullptr;
        self->OnFinalMessage(hWnd);
    }
    return result;
}

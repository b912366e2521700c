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
    if (m_atom == 0) {
        HINSTANCE instance = ProcessInstance();
        WNDCLASSEXW wc = m_wc;
        wc.cbSize = sizeof(wc);
        if (m_lpszOrigName != nullptr) {
            WNDCLASSEXW orig = {};
            orig.cbSize = sizeof(orig);
            if (!::GetClassInfoExW(nullptr, m_lpszOrigName, &orig) &&
                !::GetClassInfoExW(instance, m_lpszOrigName, &orig))
                return 0;
            pWndProc = orig.lpfnWndProc;
            LPCWSTR name = m_wc.lpszClassName;
            wc = orig;
            wc.cbSize = sizeof(wc);
            wc.lpszClassName = name;
            wc.style &= ~CS_GLOBALCLASS;
            // A patched record wins over the original class's fields.
            wc.style |= m_wc.style;
            if (m_wc.hIcon)
                wc.hIcon = m_wc.hIcon;
            if (m_wc.hIconSm)
                wc.hIconSm = m_wc.hIconSm;
            if (m_wc.hbrBackground)
                wc.hbrBackground = m_wc.hbrBackground;
        } else {
            pWndProc = ::DefWindowProcW;
            if (wc.hCursor == nullptr && m_lpszCursorID != nullptr)
                wc.hCursor = ::LoadCursorW(m_bSystemCursor ? nullptr : instance, m_lpszCursorID);
        }
        wc.hInstance = instance;
        wc.lpfnWndProc = wndProc;
        // A record without a name gets one made from its address.
        if (wc.lpszClassName == nullptr) {
            swprintf(m_szAutoName, 40, L"winui:%p", static_cast<void*>(this));
            wc.lpszClassName = m_szAutoName;
            m_wc.lpszClassName = m_szAutoName;
        }
        m_atom = ::RegisterClassExW(&wc);
        if (m_atom == 0 && ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS) {
            WNDCLASSEXW existing = {};
            existing.cbSize = sizeof(existing);
            m_atom = ATOM(::GetClassInfoExW(instance, wc.lpszClassName, &existing));
        }
    }
    if (superProc)
        *superProc = pWndProc;
    return m_atom;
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
    RECT r = rect ? *rect : RECT{CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};
    int width = r.right - r.left, height = r.bottom - r.top;
    if (rect == nullptr)
        width = height = 0;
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
    const MSG* outer = self->m_pCurrentMsg;
    self->m_pCurrentMsg = &current;
    LRESULT result = 0;
    BOOL handled = self->ProcessWindowMessage(hWnd, uMsg, wParam, lParam, result, 0);
    self->m_pCurrentMsg = outer;
    if (!handled)
        result = ::CallWindowProcW(self->m_pfnSuperWindowProc, hWnd, uMsg, wParam, lParam);

    if (uMsg == WM_NCDESTROY) {
        ::RemovePropW(hWnd, kObjectProperty);
        ::RemovePropW(hWnd, kDefaultProcProperty);
        // Written through a volatile reference: another thread may wait for it.
        *static_cast<HWND volatile*>(&self->BoundHandle()) = nullptr;
        self->OnFinalMessage(hWnd);
    }
    return result;
}

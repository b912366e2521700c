// Window classes implemented in C++: CWindowImpl binds one object to one window.
//
//   class CMyView : public CWindowImpl<CMyView, CWindow, CControlWinTraits> {
//   public:
//       WINUI_DECLARE_WND_CLASS_EX(L"MyView", CS_HREDRAW | CS_VREDRAW, COLOR_WINDOW + 1)
//       WINUI_BEGIN_MSG_MAP(CMyView)
//           WINUI_MESSAGE_HANDLER(WM_PAINT, OnPaint)
//       WINUI_END_MSG_MAP()
//   };
//   CMyView view; view.Create(parent, &rect, nullptr, 0);
//
// or, to build on a system control ("EDIT", "msctls_progress32") under a new
// class name that keeps the control's own procedure as the default:
//       WINUI_DECLARE_WND_SUPERCLASS(L"MyEdit", L"EDIT")
//
// Binding: the object's address is kept in a window property, set on the first
// message the new window receives (the object being created is handed to the
// window procedure through a per-thread slot). Every message goes to the
// object's ProcessWindowMessage; unhandled ones go to DefWindowProc (the
// superclassed control's procedure, or DefWindowProcW). After WM_NCDESTROY the
// property is removed, m_hWnd is cleared and OnFinalMessage(hWnd) is called.
// An object destroyed while its window still exists unbinds it; the window
// then runs on its default procedure alone.
//
// The class record (CWndClassInfo) is registered on the first Create and may be
// patched (styles, icons, brush) while its atom is still 0.
#pragma once

#include <windows.h>

#include "core/ZDMyMutex.h"
#include "winui/MessageMap.h"
#include "winui/CWinTraits.h"
#include "winui/CWindow.h"

struct CWndClassInfo {
    WNDCLASSEXW wc;
    LPCWSTR origName;      // the system class superclassed, or null
    WNDPROC defaultProc;   // the superclassed class's own procedure, once registered
    LPCWSTR cursorId;      // cursor of a new class (not of a superclass)
    BOOL systemCursor;     // the cursor is a system one (LoadCursorW(nullptr, id))
    ATOM atom;             // 0 until registered
    wchar_t autoName[40];  // the name made for a record without one

    // Registers the class once per process (under a process-wide lock) with
    // wndProc as its procedure; a superclass first copies the original class.
    // Returns the atom, 0 on failure; superProc receives the default procedure.
    ATOM Register(WNDPROC wndProc, WNDPROC* superProc);

    // The lock Register holds; take it to patch a record that may be registered
    // by another thread at the same time (patch only while atom is 0).
    static ZDMyMutex& RegistrationLock();
};

// A new class: name, class styles, background (a COLOR_* + 1 value or a brush).
#define WINUI_DECLARE_WND_CLASS_EX(name, style, background) \
    static CWndClassInfo& GetWndClassInfo() { \
        static CWndClassInfo wc = {{sizeof(WNDCLASSEXW), UINT(style), nullptr, 0, 0, nullptr, nullptr, nullptr, \
                                    reinterpret_cast<HBRUSH>(INT_PTR(background)), nullptr, name, nullptr}, \
                                   nullptr, \
                                   nullptr, \
                                   IDC_ARROW, \
                                   TRUE, \
                                   0, \
                                   {}}; \
        return wc; \
    }

// A superclass of a system class under a new name.
#define WINUI_DECLARE_WND_SUPERCLASS(name, origName) \
    static CWndClassInfo& GetWndClassInfo() { \
        static CWndClassInfo wc = { \
            {sizeof(WNDCLASSEXW), 0, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, name, nullptr}, \
            origName, \
            nullptr, \
            nullptr, \
            TRUE, \
            0, \
            {}}; \
        return wc; \
    }

// The part of a window object that does not depend on its handle wrapper.
class CWindowImplRoot : public CMessageMap {
public:
    // The message being dispatched to this object (innermost, when nested); null outside a dispatch.
    const MSG* GetCurrentMessage() const { return m_pCurrentMsg; }

    // The procedure every window of this framework's classes has.
    virtual WNDPROC GetWindowProc() { return WindowProc; }
    // Called after the window's last message (WM_NCDESTROY), with m_hWnd already null.
    virtual void OnFinalMessage(HWND hWnd) {}

    // The default processing: the superclassed procedure, or DefWindowProcW.
    LRESULT DefWindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam);
    // The default processing of the message being dispatched; 0 without one.
    LRESULT DefWindowProc();

    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

protected:
    virtual HWND& BoundHandle() = 0;
    // Detaches a still existing window from this object (see ~CWindowImplBaseT).
    void Unbind(HWND hWnd);

    // Registers the class when needed and creates the window bound to this object.
    HWND CreateBound(CWndClassInfo& info, HWND parent, const RECT* rect, LPCWSTR name, DWORD style, DWORD exStyle,
                     HMENU menuOrId, LPVOID param);

    WNDPROC m_pfnSuperWindowProc = ::DefWindowProcW;
    const MSG* m_pCurrentMsg = nullptr;
};

// TBase is CWindow or a wrapper derived from it (CEdit, CProgressBaseT<CWindow>...).
template <class TBase = CWindow>
class CWindowImplBaseT : public TBase, public CWindowImplRoot {
public:
    // An object that goes before its window lets go of it: the window then gets
    // only its default procedure, never the freed object.
    ~CWindowImplBaseT() override { Unbind(this->m_hWnd); }

protected:
    HWND& BoundHandle() override { return this->m_hWnd; }
};

template <class T, class TBase = CWindow, class TWinTraits = CControlWinTraits>
class CWindowImpl : public CWindowImplBaseT<TBase> {
public:
    using WinTraits = TWinTraits;

    // The default class record; a derived class declares its own with the macros above.
    WINUI_DECLARE_WND_CLASS_EX(nullptr, 0, COLOR_WINDOW + 1)

    // Without a map of its own a window handles nothing: all goes to DefWindowProc.
    BOOL ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&, DWORD = 0) override { return FALSE; }

    // rect null: CW_USEDEFAULT position, zero size. style / exStyle 0: the traits' defaults.
    HWND Create(HWND parent, const RECT* rect = nullptr, LPCWSTR name = nullptr, DWORD style = 0, DWORD exStyle = 0,
                HMENU menuOrId = nullptr, LPVOID param = nullptr) {
        return this->CreateBound(T::GetWndClassInfo(), parent, rect, name, TWinTraits::GetWndStyle(style),
                                 TWinTraits::GetWndExStyle(exStyle), menuOrId, param);
    }
};

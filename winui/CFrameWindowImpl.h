// Top-level frame windows. A frame's class record carries a common resource id:
// CreateEx loads the window title (string), the menu and the accelerator table of
// that id from the module's resource instance (each only when present) and then
// creates the window through T::Create, so a derived class may adjust creation.
// PreTranslateMessage of the frame's message filter should call
// TranslateFrameAccelerator first.
//
//   class CMyFrame : public CFrameWindowImpl<CMyFrame> {
//   public:
//       WINUI_DECLARE_FRAME_WND_CLASS(L"MyFrame", 4097)
//   };
#pragma once

#include <windows.h>

#include "winui/CAppModule.h"
#include "winui/CWindowImpl.h"

struct CFrameWndClassInfo : CWndClassInfo {
    UINT commonResourceId;
};

#define WINUI_DECLARE_FRAME_WND_CLASS(name, commonResourceID) \
    static CFrameWndClassInfo& GetWndClassInfo() { \
        static CFrameWndClassInfo wc = { \
            {{sizeof(WNDCLASSEXW), 0, nullptr, 0, 0, nullptr, nullptr, nullptr, \
              reinterpret_cast<HBRUSH>(INT_PTR(COLOR_WINDOW + 1)), nullptr, name, nullptr}, \
             nullptr, \
             nullptr, \
             IDC_ARROW, \
             TRUE, \
             0, \
             {}}, \
            commonResourceID}; \
        return wc; \
    }

template <class T, class TBase = CWindow, class TWinTraits = CFrameWinTraits>
class CFrameWindowImpl : public CWindowImplBaseT<TBase> {
public:
    using WinTraits = TWinTraits;

    WINUI_DECLARE_FRAME_WND_CLASS(nullptr, 0)

    // Creates the window with T's class record; style / exStyle 0: the traits' defaults.
    HWND Create(HWND parent = nullptr, const RECT* rect = nullptr, LPCWSTR name = nullptr, DWORD style = 0,
                DWORD exStyle = 0, HMENU menu = nullptr, LPVOID param = nullptr) {
        return this->CreateBound(T::GetWndClassInfo(), parent, rect, name, TWinTraits::GetWndStyle(style),
                                 TWinTraits::GetWndExStyle(exStyle), menu, param);
    }

    // Title, menu and accelerators from the common resource id, then T::Create.
    HWND CreateEx(HWND parent = nullptr, const RECT* rect = nullptr, DWORD style = 0, DWORD exStyle = 0,
                  LPVOID param = nullptr) {
        HINSTANCE resources = _Module.GetResourceInstance();
        UINT id = T::GetWndClassInfo().commonResourceId;
        wchar_t title[256] = {};
        HMENU menu = nullptr;
        if (id != 0) {
            ::LoadStringW(resources, id, title, 256);
            menu = ::LoadMenuW(resources, MAKEINTRESOURCEW(id));
        }
        HWND hWnd = static_cast<T*>(this)->Create(parent, rect, title, style, exStyle, menu, param);
        if (hWnd == nullptr) {
            if (menu)
                ::DestroyMenu(menu);
            return nullptr;
        }
        if (id != 0 && m_hAccel == nullptr)
            m_hAccel = ::LoadAcceleratorsW(resources, MAKEINTRESOURCEW(id));
        return hWnd;
    }

    // TRUE when the frame's accelerator table consumed the message.
    BOOL TranslateFrameAccelerator(MSG* msg) {
        return m_hAccel != nullptr && this->m_hWnd != nullptr && ::TranslateAcceleratorW(this->m_hWnd, m_hAccel, msg);
    }

    // The frame's own map: nothing of its own; everything goes to the default procedure.
    BOOL ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&, DWORD = 0) override { return FALSE; }

private:
    HACCEL m_hAccel = nullptr;  // loaded from the resources, which own it
};

/*
 * Registers the progress-bar common control class before creating the window, since the superclass
 * is built on that class.
 */
#include "app/CProgressControl.h"

HWND CProgressControl::Create(HWND parent, const RECT* rect, LPCWSTR name, DWORD style, DWORD exStyle, HMENU menuOrId,
                              LPVOID param) {
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&icc);
    using Base = CWindowImpl<CProgressControl, CProgressBaseT<CWindow>, CWinTraits<0x56000000, 0>>;
    return Base::Create(parent, rect, name, style, exStyle, menuOrId, param);
}

// CZDAirplayConvertView: a view that paints its whole client area pure blue.
// The main window holds one and asks it to pre-translate messages (always FALSE).
#pragma once

#include <windows.h>

#include "winui/CMessageLoop.h"
#include "winui/CWindowImpl.h"

class CZDAirplayConvertView : public CWindowImpl<CZDAirplayConvertView, CWindow, CWinTraits<0x56000000, 0>> {
public:
    WINUI_DECLARE_WND_CLASS_EX(L"ZDAirplayConvertView", 0, COLOR_WINDOW + 1)

    WINUI_BEGIN_MSG_MAP(CZDAirplayConvertView)
    WINUI_MESSAGE_HANDLER_EX(WM_PAINT, OnPaint)
    WINUI_END_MSG_MAP()

    BOOL PreTranslateMessage(MSG*) { return FALSE; }

private:
    LRESULT OnPaint();
};

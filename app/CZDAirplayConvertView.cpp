#include "app/CZDAirplayConvertView.h"

LRESULT CZDAirplayConvertView::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    HBRUSH brush = ::CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ old = ::SelectObject(dc, brush);
    ::FillRect(dc, &client, brush);
    ::SelectObject(dc, old);
    ::DeleteObject(brush);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

#include "app/CZDAirplayConvertView.h"

#include "winui/ScopedGdi.h"

LRESULT CZDAirplayConvertView::OnPaint() {
    // Ended in reverse: the old brush is selected back, the brush deleted, painting ended.
    ScopedPaint paint(m_hWnd);
    RECT client;
    GetClientRect(&client);
    ScopedGdiObject<HBRUSH> brush(::CreateSolidBrush(RGB(0, 0, 255)));
    ScopedSelectObject select(paint.Dc(), brush.Get());
    ::FillRect(paint.Dc(), &client, brush.Get());
    return 0;
}

/*
 * SetPicture takes over a bitmap, and RebuildBitmap makes a rotated, resampled CBitmapEx copy of
 * it, which Layout scales to the client area minus a 2-pixel border. OnSize rebuilds the copy and
 * OnPaint draws it centred. Each of these takes the recursive m_lock, also in nested calls, so the
 * bitmap, angle and copy change together.
 */
#include "app/CImageView.h"

CImageView::CImageView() : m_bkColor(::GetSysColor(COLOR_WINDOW)) {
    CWndClassInfo& info = GetWndClassInfo();
    ZDMyMutexLocker lock(CWndClassInfo::RegistrationLock());
    // The class info is changed only before its first registration, under the shared lock; later
    // views reuse the registered class.
    if (info.atom == 0) {
        info.wc.style |= CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
        info.wc.hbrBackground = reinterpret_cast<HBRUSH>(INT_PTR(COLOR_MENU + 1));
    }
}

CImageView::~CImageView() { FreePicture(); }

void CImageView::SetPicture(HBITMAP bitmap, int angle) {
    ZDMyMutexLocker lock(m_lock);
    // The bitmap already held must not be freed: only the angle may change, and the same angle
    // does nothing.
    if (bitmap == m_bitmap.Get()) {
        if (angle == m_angle)
            return;
        m_angle = angle;
    } else {
        FreePicture();
        m_bitmap.Reset(bitmap);
        m_angle = angle;
    }
    RebuildBitmap(m_resampleMode);
    if (IsWindow())
        InvalidateRect(nullptr, FALSE);
}

void CImageView::FreePicture() {
    ZDMyMutexLocker lock(m_lock);
    m_picture.reset();
    m_bitmap.Reset();
}

void CImageView::RebuildBitmap(int mode) {
    ZDMyMutexLocker lock(m_lock);
    m_picture.reset();
    if (!m_bitmap)
        return;
    auto picture = std::make_unique<CBitmapEx>();
    picture->Load(m_bitmap.Get());
    picture->SetResampleMode(mode);
    if (m_angle != 0)
        picture->Rotate(m_angle, m_bkColor);
    m_picture = std::move(picture);
    Layout();
}

double CImageView::FitScale(int pw, int ph, int cw, int ch) {
    if (pw <= 0 || ph <= 0)
        return 0.0;
    // The smaller ratio fits both sides: a 200x100 picture in 100x100 gives 0.5 and 1.0, so 0.5
    // and a 100x50 copy.
    double sx = double(cw) / double(pw), sy = double(ch) / double(ph);
    return sx < sy ? sx : sy;
}

void CImageView::Layout() {
    RECT area = {};
    if (m_hWnd)
        GetClientRect(&area);
    ::InflateRect(&area, -2, -2);
    int cw = area.right - area.left, ch = area.bottom - area.top;
    if (m_picture == nullptr)
        return;
    int pw = int(m_picture->GetWidth()), ph = int(m_picture->GetHeight());
    float s = float(FitScale(pw, ph, cw, ch));
    int w = int(float(pw) * s), h = int(float(ph) * s);
    // A picture already the size of the area is left unscaled.
    if (cw == pw && ch == ph)
        return;
    if (w <= 0 || h <= 0)
        return;  // no room (a hidden or zero-sized view)
    m_picture->Scale2(w + 1, h + 1);
}

LRESULT CImageView::OnPaint() {
    // Declared in this order, the window DC is released before painting ends.
    ScopedPaint paint(m_hWnd);
    ScopedWindowDc windowDc(m_hWnd);
    HDC dc = windowDc.Get();
    RECT client;
    GetClientRect(&client);
    if (client.right - client.left > 0 && client.bottom - client.top > 0) {
        RECT inner = client;
        ::InflateRect(&inner, -1, -1);
        RECT fill = client;
        ::InflateRect(&fill, 3, 3);
        {
            ScopedGdiObject<HBRUSH> brush(::CreateSolidBrush(m_bkColor));
            ::FillRect(dc, &fill, brush.Get());
        }  // the brush is deleted before the edge is drawn
        RECT edge = client;
        ::DrawEdge(dc, &edge, EDGE_ETCHED, BF_RECT | BF_MIDDLE | BF_SOFT);
        ZDMyMutexLocker lock(m_lock);
        if (m_picture != nullptr) {
            double pw = double(m_picture->GetWidth()), ph = double(m_picture->GetHeight());
            int iw = inner.right - inner.left, ih = inner.bottom - inner.top;
            // The corner puts the picture's centre on the inner centre, e.g. inner 0..100 and a
            // 50-pixel width give cx 50 and x 24.5, drawn at 24; a picture larger than the area is
            // pinned to the left and top.
            int cx = inner.left + int(iw * 0.5), cy = inner.top + int(ih * 0.5);
            double x = cx - pw * 0.5 - 0.5, y = cy - ph * 0.5 - 0.5;
            if (x < inner.left)
                x = inner.left;
            if (y < inner.top)
                y = inner.top;
            m_picture->Draw(dc, long(x), long(y));
        }
    }
    return 0;
}

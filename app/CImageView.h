// CImageView: the preview picture ("ZDImageViewBase"). It owns the bitmap handed
// to SetPicture (deleting it when replaced, freed or destroyed), keeps a copy
// turned by the angle and scaled to fit the client area minus a 2-pixel frame,
// keeping the aspect ratio, and paints it centred inside an etched frame.
//
//   view.Create(parent, &rect, nullptr, WS_CHILD | WS_VISIBLE, WS_EX_CONTROLPARENT);
//   view.SetPicture(bitmap, 0);   // the view owns bitmap now
//   view.SetPicture(nullptr, 0);  // empty frame; the old bitmap is deleted
//
// m_lock (recursive) guards m_bitmap, m_angle and m_picture: every change of them
// and the drawing of the picture happen under it, so no caller's thread ever sees
// a picture half replaced.
#pragma once

#include <windows.h>

#include <memory>

#include "bitmapex/CBitmapEx.h"
#include "core/ZDMyMutex.h"
#include "winui/CMessageLoop.h"
#include "winui/CUpdateUI.h"
#include "winui/CWindowImpl.h"
#include "winui/ScopedGdi.h"

class CImageView : public CWindowImpl<CImageView, CWindow, CFrameWinTraits>,
                   public CUpdateUI<CImageView>,
                   public CMessageFilter,
                   public CIdleHandler {
public:
    WINUI_DECLARE_WND_CLASS_EX(L"ZDImageViewBase", 0, COLOR_WINDOW + 1)

    CImageView();
    ~CImageView() override;

    CImageView(const CImageView&) = delete;
    CImageView& operator=(const CImageView&) = delete;

    // Messages without an operation of their own count as handled and do
    // nothing, so the default window procedure never sees them.
    WINUI_BEGIN_MSG_MAP(CImageView)
    WINUI_MESSAGE_HANDLER_EX(WM_CLOSE, OnClose)
    WINUI_MESSAGE_HANDLER_EX(WM_CREATE, OnCreate)
    WINUI_MESSAGE_HANDLER_EX(WM_DESTROY, OnDestroy)
    WINUI_MESSAGE_HANDLER_EX(WM_ERASEBKGND, OnEraseBkgnd)
    WINUI_MESSAGE_HANDLER_EX(WM_PAINT, OnPaint)
    WINUI_MESSAGE_HANDLER_EX(WM_SIZE, OnSize)
    WINUI_MESSAGE_SWALLOW(WM_SIZING)
    WINUI_MESSAGE_SWALLOW(WM_SETFOCUS)
    WINUI_MESSAGE_SWALLOW(WM_KILLFOCUS)
    WINUI_MESSAGE_SWALLOW(WM_ENABLE)
    WINUI_MESSAGE_SWALLOW(WM_SHOWWINDOW)
    WINUI_MESSAGE_SWALLOW(WM_ACTIVATE)
    WINUI_MESSAGE_HANDLER_EX(WM_MOUSEWHEEL, OnMouseWheel)
    WINUI_MESSAGE_HANDLER_EX(WM_MOUSEACTIVATE, OnMouseActivate)
    WINUI_MESSAGE_SWALLOW(WM_MOUSEMOVE)
    WINUI_MESSAGE_SWALLOW(WM_MOUSEHOVER)
    WINUI_MESSAGE_SWALLOW(WM_MOUSELEAVE)
    WINUI_MESSAGE_RANGE_SWALLOW(WM_LBUTTONDOWN, WM_MBUTTONDBLCLK)
    WINUI_MESSAGE_SWALLOW(WM_HOTKEY)
    WINUI_MESSAGE_RANGE_SWALLOW(WM_KEYDOWN, WM_DEADCHAR)
    WINUI_END_MSG_MAP()

    BOOL PreTranslateMessage(MSG*) override { return FALSE; }
    BOOL OnIdle() override { return FALSE; }

    // Takes ownership of bitmap (null clears the picture) and shows it turned by angle degrees.
    void SetPicture(HBITMAP bitmap, int angle);

protected:
    // Releases the scaled copy and deletes the bitmap.
    void FreePicture();
    // Remakes the scaled copy from the bitmap with the resampling mode.
    void RebuildBitmap(int mode);
    // Scales the copy to fit the client area (called with the lock held).
    void Layout();
    // The scale that fits pw x ph into cw x ch; 0 for a non-positive picture size.
    static double FitScale(int pw, int ph, int cw, int ch);

    // Per-message operations; those that return nothing give the result 0.
    virtual void OnClose() { DestroyWindow(); }
    virtual LRESULT OnCreate() { return 0; }
    virtual void OnDestroy() { SetMsgHandled(FALSE); }  // on to the default procedure
    virtual LRESULT OnEraseBkgnd() { return 0; }        // the paint covers everything
    virtual LRESULT OnPaint();
    virtual void OnSize() { RebuildBitmap(m_resampleMode); }
    virtual LRESULT OnMouseWheel() { return 1; }
    virtual LRESULT OnMouseActivate() { return MA_ACTIVATE; }

    COLORREF m_bkColor;
    ZDMyMutex m_lock;                   // guards m_bitmap, m_angle, m_picture
    ScopedGdiObject<HBITMAP> m_bitmap;  // deleted by FreePicture
    int m_resampleMode = 1;             // bilinear
    int m_angle = 0;
    std::unique_ptr<CBitmapEx> m_picture;  // null or made from m_bitmap
};

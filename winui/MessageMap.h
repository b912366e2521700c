// Message maps. Every window object of this framework is a CMessageMap: its
// virtual ProcessWindowMessage gets each message first and returns TRUE when it
// handled it (writing the result), FALSE to let it go on (to a chained map and
// finally to the window's default procedure).
//
// The handled flag: one BOOL per object. A map sets it to TRUE before calling a
// handler; a handler that calls SetMsgHandled(FALSE) (or clears its BOOL& handled
// argument) lets the message go on. ProcessWindowMessage saves the flag on entry
// and restores it on exit, so a nested SendMessage to the same window never
// changes the flag of the outer message.
//
// A map is written with the macros below, inside the class:
//
//   WINUI_BEGIN_MSG_MAP(CMyWindow)
//       WINUI_MESSAGE_HANDLER(WM_PAINT, OnPaint)          // LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL& handled)
//       WINUI_COMMAND_CODE_HANDLER(BN_CLICKED, OnClicked) // LRESULT OnClicked(WORD code, WORD id, HWND control, BOOL& handled)
//       WINUI_CHAIN_MSG_MAP(CBaseClass)                   // then the base class's map
//   WINUI_END_MSG_MAP()
//
// Only map id 0 is handled. Inside a map, hWnd, uMsg, wParam, lParam and lResult
// name the message being dispatched.
#pragma once

#include <windows.h>

class CMessageMap {
public:
    virtual ~CMessageMap() = default;

    virtual BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                      DWORD dwMsgMapID = 0) = 0;

    BOOL IsMsgHandled() const { return m_bMsgHandled; }
    void SetMsgHandled(BOOL handled) { m_bMsgHandled = handled; }

protected:
    // Keeps the handled flag of the enclosing dispatch: restores it when the scope ends.
    class HandledScope {
    public:
        explicit HandledScope(BOOL& flag) : m_flag(flag), m_saved(flag) {}
        ~HandledScope() { m_flag = m_saved; }
        HandledScope(const HandledScope&) = delete;
        HandledScope& operator=(const HandledScope&) = delete;

    private:
        BOOL& m_flag;
        BOOL m_saved;
    };

    BOOL m_bMsgHandled = FALSE;
};

#define WINUI_BEGIN_MSG_MAP(theClass) \
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult, \
                              DWORD dwMsgMapID = 0) override { \
        HandledScope winuiHandledScope_(m_bMsgHandled); \
        BOOL& bHandled = m_bMsgHandled; \
        (void)hWnd; \
        (void)uMsg; \
        (void)wParam; \
        (void)lParam; \
        (void)lResult; \
        (void)bHandled; \
        if (dwMsgMapID != 0) \
            return FALSE;

// LRESULT func(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled)
#define WINUI_MESSAGE_HANDLER(msg, func) \
    if (uMsg == (msg)) { \
        bHandled = TRUE; \
        lResult = func(uMsg, wParam, lParam, bHandled); \
        if (bHandled) \
            return TRUE; \
    }

// The same for every message from msgFirst to msgLast.
#define WINUI_MESSAGE_RANGE_HANDLER(msgFirst, msgLast, func) \
    if (uMsg >= (msgFirst) && uMsg <= (msgLast)) { \
        bHandled = TRUE; \
        lResult = func(uMsg, wParam, lParam, bHandled); \
        if (bHandled) \
            return TRUE; \
    }

// WM_COMMAND with the notify code: LRESULT func(WORD code, WORD id, HWND control, BOOL& bHandled)
#define WINUI_COMMAND_CODE_HANDLER(code, func) \
    if (uMsg == WM_COMMAND && HIWORD(wParam) == (code)) { \
        bHandled = TRUE; \
        lResult = func(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam), bHandled); \
        if (bHandled) \
            return TRUE; \
    }

// WM_COMMAND with the command id, any notify code; the same handler signature.
#define WINUI_COMMAND_ID_HANDLER(id, func) \
    if (uMsg == WM_COMMAND && LOWORD(wParam) == (id)) { \
        bHandled = TRUE; \
        lResult = func(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam), bHandled); \
        if (bHandled) \
            return TRUE; \
    }

// Hands the message to a base class's (or any member's) map.
#define WINUI_CHAIN_MSG_MAP(theBase) \
    if (theBase::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, 0)) \
        return TRUE;

#define WINUI_CHAIN_MSG_MAP_MEMBER(member) \
    if ((member).ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, 0)) \
        return TRUE;

#define WINUI_END_MSG_MAP() \
    return FALSE; \
    }

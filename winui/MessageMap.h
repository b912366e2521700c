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
// A map is written with the macros below, inside the class; its entries are
// tried in their order:
//
//   WINUI_BEGIN_MSG_MAP(CMyWindow)
//       WINUI_MESSAGE_HANDLER(WM_PAINT, OnPaint)          // LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL& handled)
//       WINUI_MESSAGE_HANDLER_EX(WM_CLOSE, OnClose)       // void or LRESULT OnClose()
//       WINUI_MESSAGE_RANGE_SWALLOW(WM_KEYFIRST, WM_KEYLAST)  // handled, result 0, nothing done
//       WINUI_COMMAND_HANDLER_EX(OnCommand)               // void OnCommand(UINT code, UINT id, HWND control)
//       WINUI_COMMAND_CODE_HANDLER(BN_CLICKED, OnClicked) // LRESULT OnClicked(WORD code, WORD id, HWND control, BOOL& handled)
//       WINUI_COMMAND_CODE_HANDLER_CRACKED(BN_CLICKED, OnClicked)  // void OnClicked(UINT code, UINT id, HWND control)
//       WINUI_CHAIN_MSG_MAP(CBaseClass)                   // then the base class's map
//   WINUI_END_MSG_MAP()
//
// The _EX entries are for handlers that take only what they use; one that
// returns nothing gives the result 0. Only map id 0 is handled. Inside a map,
// hWnd, uMsg, wParam, lParam and lResult name the message being dispatched.
//
// A class whose ProcessWindowMessage does more than run its map gives the map
// a name of its own and saves the flag itself:
//
//   BOOL ProcessWindowMessage(...) override { HandledScope scope(m_bMsgHandled); return DispatchMap(...); }
//   WINUI_BEGIN_NAMED_MSG_MAP(DispatchMap) ... WINUI_END_MSG_MAP()
#pragma once

#include <windows.h>

#include <type_traits>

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

namespace winui {

// The result of a handler call: its return value, or 0 for a handler that returns nothing.
template <class Call>
LRESULT HandlerResult(Call&& call) {
    if constexpr (std::is_void_v<std::invoke_result_t<Call>>) {
        call();
        return 0;
    } else {
        return LRESULT(call());
    }
}

}  // namespace winui

#define WINUI_MSG_MAP_BODY_ \
    BOOL& bHandled = m_bMsgHandled; \
    (void)hWnd; \
    (void)uMsg; \
    (void)wParam; \
    (void)lParam; \
    (void)lResult; \
    (void)bHandled; \
    if (dwMsgMapID != 0) \
        return FALSE;

#define WINUI_BEGIN_MSG_MAP(theClass) \
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult, \
                              DWORD dwMsgMapID = 0) override { \
        HandledScope winuiHandledScope_(m_bMsgHandled); \
        WINUI_MSG_MAP_BODY_

// The map as a member function of that name, without the save and restore of the flag.
#define WINUI_BEGIN_NAMED_MSG_MAP(func) \
    BOOL func(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult, DWORD dwMsgMapID = 0) { \
        WINUI_MSG_MAP_BODY_

// Every entry below sets the handled flag, calls its handler and writes the
// result; it ends the dispatch unless the handler cleared the flag.
#define WINUI_MAP_ENTRY_(condition, call) \
    if (condition) { \
        bHandled = TRUE; \
        lResult = (call); \
        if (bHandled) \
            return TRUE; \
    }

// LRESULT func(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled)
#define WINUI_MESSAGE_HANDLER(msg, func) WINUI_MAP_ENTRY_(uMsg == (msg), func(uMsg, wParam, lParam, bHandled))

// The same for every message from msgFirst to msgLast.
#define WINUI_MESSAGE_RANGE_HANDLER(msgFirst, msgLast, func) \
    WINUI_MAP_ENTRY_(uMsg >= (msgFirst) && uMsg <= (msgLast), func(uMsg, wParam, lParam, bHandled))

// A handler that needs nothing of the message: void or LRESULT func().
#define WINUI_MESSAGE_HANDLER_EX(msg, func) \
    WINUI_MAP_ENTRY_(uMsg == (msg), ::winui::HandlerResult([&] { return func(); }))

// Every message from msgFirst to msgLast (or the one message) counts as handled
// with the result 0, and nothing is done.
#define WINUI_MESSAGE_RANGE_SWALLOW(msgFirst, msgLast) \
    WINUI_MAP_ENTRY_(uMsg >= (msgFirst) && uMsg <= (msgLast), LRESULT(0))
#define WINUI_MESSAGE_SWALLOW(msg) WINUI_MESSAGE_RANGE_SWALLOW(msg, msg)

// A command's handler called with the notify code, the id and the control.
#define WINUI_COMMAND_CRACKED_CALL_(func) \
    ::winui::HandlerResult([&] { return func(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam)); })

// Every WM_COMMAND, cracked: void func(UINT code, UINT id, HWND control); result 0.
#define WINUI_COMMAND_HANDLER_EX(func) WINUI_MAP_ENTRY_(uMsg == WM_COMMAND, WINUI_COMMAND_CRACKED_CALL_(func))

// WM_COMMAND with the notify code, cracked: void func(UINT code, UINT id, HWND control); result 0.
#define WINUI_COMMAND_CODE_HANDLER_CRACKED(code, func) \
    WINUI_MAP_ENTRY_(uMsg == WM_COMMAND && HIWORD(wParam) == (code), WINUI_COMMAND_CRACKED_CALL_(func))

// WM_COMMAND with the notify code: LRESULT func(WORD code, WORD id, HWND control, BOOL& bHandled)
#define WINUI_COMMAND_CODE_HANDLER(code, func) \
    WINUI_MAP_ENTRY_(uMsg == WM_COMMAND && HIWORD(wParam) == (code), \
                     func(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam), bHandled))

// WM_COMMAND with the notify code counts as handled with the result 0, and nothing is done.
#define WINUI_COMMAND_CODE_SWALLOW(code) WINUI_MAP_ENTRY_(uMsg == WM_COMMAND && HIWORD(wParam) == (code), LRESULT(0))

// Hands the message to a base class's map.
#define WINUI_CHAIN_MSG_MAP(theBase) \
    if (theBase::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, 0)) \
        return TRUE;

#define WINUI_END_MSG_MAP() \
    return FALSE; \
    }

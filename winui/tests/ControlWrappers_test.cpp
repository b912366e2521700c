// The typed control wrappers on real controls, and the map entries for
// handlers that take only what they use.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "winui/CButton.h"
#include "winui/CComboBox.h"
#include "winui/CWindowImpl.h"
#include "tests/support/WindowTestSupport.h"

namespace {

// A parent whose named map records the entries that reach it.
class CMapProbe : public CWindowImpl<CMapProbe, CWindow, CWinTraits<WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW>> {
public:
    // The background is a system colour plus one; the traits make the window a visible tool popup.
    WINUI_DECLARE_WND_CLASS_EX(L"WinuiTestMapProbe", 0, COLOR_BTNFACE + 1)

    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD dwMsgMapID = 0) override {
        // HandledScope holds m_bMsgHandled for the length of this one dispatch through the named
        // map.
        HandledScope scope(m_bMsgHandled);
        // Dispatch is the named map declared below.
        return Dispatch(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
    }

    // Entries are tried from top to bottom. WM_USER + 12 reaches OnPassOn before the swallow
    // range, and every WM_COMMAND reaches OnCommand before the notify-code entries.
    WINUI_BEGIN_NAMED_MSG_MAP(Dispatch)
    WINUI_MESSAGE_HANDLER_EX(WM_USER + 10, OnNothing)
    WINUI_MESSAGE_HANDLER_EX(WM_USER + 11, OnAnswer)
    WINUI_MESSAGE_HANDLER_EX(WM_USER + 12, OnPassOn)
    WINUI_MESSAGE_RANGE_SWALLOW(WM_USER + 12, WM_USER + 13)
    WINUI_COMMAND_HANDLER_EX(OnCommand)
    WINUI_COMMAND_CODE_HANDLER_CRACKED(BN_CLICKED, OnClicked)
    WINUI_COMMAND_CODE_HANDLER_CRACKED(BN_DOUBLECLICKED, OnDoubleClicked)
    WINUI_COMMAND_CODE_SWALLOW(EN_UPDATE)
    WINUI_END_MSG_MAP()

    void OnNothing() { m_calls.push_back("nothing"); }
    LRESULT OnAnswer() {
        m_calls.push_back("answer");
        return 42;
    }
    LRESULT OnPassOn() {
        m_calls.push_back("pass on");
        // Clearing the flag lets the swallow range below take the message, so the result is 0
        // rather than 7.
        SetMsgHandled(FALSE);
        return 7;
    }
    // Every command but those of id 6 is passed on to the entries after this one.
    void OnCommand(UINT code, UINT id, HWND control) {
        // BN_CLICKED is 0 and BN_DOUBLECLICKED is 5, so those codes show up in the recorded
        // strings.
        m_calls.push_back("command " + std::to_string(code) + " " + std::to_string(id));
        m_commandControl = control;
        // Commands with id 6 stop here; all others go on to the entries below.
        if (id != 6)
            SetMsgHandled(FALSE);
    }
    void OnClicked(UINT, UINT, HWND control) {
        m_calls.push_back("clicked");
        m_clickedControl = control;
    }
    void OnDoubleClicked(UINT code, UINT id, HWND control) {
        m_calls.push_back("double-clicked " + std::to_string(code) + " " + std::to_string(id));
        m_clickedControl = control;
    }

    // The test compares this whole list, so both the order and the count of calls matter.
    std::vector<std::string> m_calls;
    HWND m_commandControl = nullptr;
    HWND m_clickedControl = nullptr;
};

class ControlWrappers : public ::testing::Test {
protected:
    void SetUp() override {
        // A 320 by 160 popup at screen position 560, 700.
        RECT r = {560, 700, 560 + 320, 700 + 160};  // a place other window tests leave free
        ASSERT_NE(m_parent.Create(nullptr, &r), nullptr);
    }
    void TearDown() override {
        m_parent.DestroyWindow();
        // Runs the messages left over from the destroyed parent before the next test.
        wintest::Pump();
    }
    HWND MakeChild(const wchar_t* className, DWORD style, const RECT& r, const wchar_t* text = nullptr) {
        // Children of m_parent, so their notifications reach CMapProbe's map. No menu handle is
        // given, so their ids are 0.
        return ::CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                                 r.bottom - r.top, m_parent, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    }
    CMapProbe m_parent;
};

TEST_F(ControlWrappers, MapEntriesForHandlersThatTakeOnlyWhatTheyUse) {
    EXPECT_EQ(m_parent.SendMessage(WM_USER + 10), 0);
    EXPECT_EQ(m_parent.SendMessage(WM_USER + 11), 42);
    // A handler that clears the flag lets the next entry take the message.
    LRESULT result = -1;
    // Called directly to see the TRUE return: OnPassOn passed the message on and the swallow entry
    // answered 0.
    EXPECT_TRUE(m_parent.ProcessWindowMessage(m_parent, WM_USER + 12, 0, 0, result));
    EXPECT_EQ(result, 0);
    result = -1;
    EXPECT_TRUE(m_parent.ProcessWindowMessage(m_parent, WM_USER + 13, 0, 0, result));
    EXPECT_EQ(result, 0);
    // WM_USER + 14 lies outside the swallow range and matches no entry.
    EXPECT_FALSE(m_parent.ProcessWindowMessage(m_parent, WM_USER + 14, 0, 0, result));
    EXPECT_EQ(m_parent.m_calls, (std::vector<std::string>{"nothing", "answer", "pass on"}));

    // Every command reaches the cracked handler first; one it passes on goes on by its notify code.
    HWND sender = reinterpret_cast<HWND>(0x1234);
    m_parent.m_calls.clear();
    // sender is only passed in lParam and compared with what the handlers receive. Id 6 stops at
    // OnCommand; id 5 goes on to OnClicked.
    EXPECT_EQ(m_parent.SendMessage(WM_COMMAND, MAKEWPARAM(6, BN_CLICKED), LPARAM(sender)), 0);
    EXPECT_EQ(m_parent.SendMessage(WM_COMMAND, MAKEWPARAM(5, BN_CLICKED), LPARAM(sender)), 0);
    EXPECT_EQ(m_parent.m_calls, (std::vector<std::string>{"command 0 6", "command 0 5", "clicked"}));
    EXPECT_EQ(m_parent.m_commandControl, sender);
    EXPECT_EQ(m_parent.m_clickedControl, sender);
    // A handler of one notify code may take all the command's parts.
    HWND other = reinterpret_cast<HWND>(0x5678);
    m_parent.m_calls.clear();
    EXPECT_EQ(m_parent.SendMessage(WM_COMMAND, MAKEWPARAM(9, BN_DOUBLECLICKED), LPARAM(other)), 0);
    // The double-click handler receives code 5 and id 9, the same values OnCommand saw.
    EXPECT_EQ(m_parent.m_calls, (std::vector<std::string>{"command 5 9", "double-clicked 5 9"}));
    EXPECT_EQ(m_parent.m_clickedControl, other);
    result = -1;
    // OnCommand passes id 5 on, and the EN_UPDATE entry swallows the message with 0.
    EXPECT_TRUE(m_parent.ProcessWindowMessage(m_parent, WM_COMMAND, MAKEWPARAM(5, EN_UPDATE), LPARAM(sender), result));
    EXPECT_EQ(result, 0);
    // EN_CHANGE matches no notify entry, so the map reports the message as unhandled.
    EXPECT_FALSE(m_parent.ProcessWindowMessage(m_parent, WM_COMMAND, MAKEWPARAM(5, EN_CHANGE), LPARAM(sender), result));
}

TEST_F(ControlWrappers, CheckBoxStateAndClick) {
    // A plain check box: its state changes only when it is set.
    CButton box(MakeChild(L"BUTTON", BS_CHECKBOX, RECT{10, 10, 150, 40}, L"plain"));
    // BS_CHECKBOX does not change its own state when clicked, so only SetCheck changes it.
    ASSERT_TRUE(box.IsWindow());
    EXPECT_EQ(box.GetCheck(), BST_UNCHECKED);
    box.SetCheck(BST_CHECKED);
    EXPECT_EQ(box.GetCheck(), BST_CHECKED);
    // BM_CLICK makes the button send BN_CLICKED to the parent. Its id is 0, so OnCommand passes it
    // on to OnClicked.
    box.SendMessage(BM_CLICK);
    EXPECT_EQ(box.GetCheck(), BST_CHECKED);
    EXPECT_EQ(m_parent.m_clickedControl, HWND(box));
    box.SetCheck(BST_UNCHECKED);
    EXPECT_EQ(box.GetCheck(), BST_UNCHECKED);

    // An automatic one turns with a click, and the parent hears of it.
    CButton automatic(MakeChild(L"BUTTON", BS_AUTOCHECKBOX, RECT{160, 10, 300, 40}, L"auto"));
    ASSERT_TRUE(automatic.IsWindow());
    m_parent.m_clickedControl = nullptr;
    // An automatic check box toggles on each click and notifies the parent the same way.
    automatic.SendMessage(BM_CLICK);
    EXPECT_EQ(automatic.GetCheck(), BST_CHECKED);
    EXPECT_EQ(m_parent.m_clickedControl, HWND(automatic));
    automatic.SendMessage(BM_CLICK);
    EXPECT_EQ(automatic.GetCheck(), BST_UNCHECKED);
}

TEST_F(ControlWrappers, ComboBoxItemsAndSelection) {
    // The 100-pixel height includes room for the drop-down list.
    CComboBox combo(MakeChild(L"COMBOBOX", CBS_DROPDOWNLIST, RECT{10, 50, 300, 150}));
    ASSERT_TRUE(combo.IsWindow());
    EXPECT_EQ(combo.GetCount(), 0);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    EXPECT_EQ(combo.AddString(L"first"), 0);
    EXPECT_EQ(combo.AddString(L"second choice"), 1);
    // An empty string still becomes an item, at index 2.
    EXPECT_EQ(combo.AddString(L""), 2);
    EXPECT_EQ(combo.GetCount(), 3);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    EXPECT_EQ(combo.SetCurSel(1), 1);
    EXPECT_EQ(combo.GetCurSel(), 1);
    // "second choice" has 13 characters.
    EXPECT_EQ(combo.GetLBTextLen(1), 13);
    EXPECT_EQ(combo.GetLBText(1), L"second choice");
    EXPECT_EQ(combo.GetLBText(2), L"");
    // An index equal to the count is out of range, and the wrapper returns an empty string; so
    // does CB_ERR.
    EXPECT_EQ(combo.GetLBText(combo.GetCount()), L"");
    EXPECT_EQ(combo.GetLBText(CB_ERR), L"");
    // Item 7 does not exist, so its length is CB_ERR.
    EXPECT_EQ(combo.GetLBTextLen(7), CB_ERR);

    // Returns the number of items left: 3 - 1 = 2.
    EXPECT_EQ(combo.DeleteString(0), 2);
    EXPECT_EQ(combo.GetLBText(0), L"second choice");
    EXPECT_EQ(combo.DeleteString(5), CB_ERR);
    combo.DeleteAllStrings();
    EXPECT_EQ(combo.GetCount(), 0);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    // With the list empty, selecting index 0 fails with CB_ERR.
    EXPECT_EQ(combo.SetCurSel(0), CB_ERR);
}

}  // namespace

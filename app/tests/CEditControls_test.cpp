// The read-only and file-name fields driven with real messages: typing, keys,
// pastes from the clipboard, cut, clear, undo and Shift+Insert.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "app/CEditFileName.h"
#include "app/CEditReadOnly.h"
#include "app/tests/AppTestSupport.h"

namespace {

// Each test gets a fresh host window holding one read-only field and one file-name field, both
// with the same explicit style and a client edge. The children go away with the host in TearDown,
// since destroying a parent window destroys its children.
class EditFields : public ::testing::Test {
protected:
    void SetUp() override {
        RECT r = {40, 40, 440, 140};
        ASSERT_NE(m_host.Create(nullptr, &r), nullptr);
        RECT e1 = {10, 10, 390, 34}, e2 = {10, 50, 390, 74};
        ASSERT_NE(m_readOnly.Create(m_host, &e1, nullptr, 0x50000080, WS_EX_CLIENTEDGE), nullptr);
        ASSERT_NE(m_fileName.Create(m_host, &e2, nullptr, 0x50000080, WS_EX_CLIENTEDGE), nullptr);
    }
    void TearDown() override {
        // The keyboard state set by SetShift belongs to the thread and outlives a test, so it is
        // cleared here before the next test's fields read Shift or Ctrl.
        SetShift(false, false);
        m_host.DestroyWindow();
    }

    // The text is copied with its terminating null as CF_UNICODETEXT. After SetClipboardData the
    // system owns the memory block, so it is not freed here.
    void SetClipboard(const std::wstring& text) {
        ASSERT_TRUE(OpenClipboard(m_host));
        EmptyClipboard();
        HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
        memcpy(GlobalLock(mem), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
        GlobalUnlock(mem);
        SetClipboardData(CF_UNICODETEXT, mem);
        CloseClipboard();
    }
    // Returns an empty string when the clipboard cannot be opened or holds no Unicode text, so a
    // comparison fails instead of reading a null pointer.
    std::wstring Clipboard() {
        std::wstring text;
        if (!OpenClipboard(m_host))
            return text;
        if (HANDLE mem = GetClipboardData(CF_UNICODETEXT)) {
            text = static_cast<const wchar_t*>(GlobalLock(mem));
            GlobalUnlock(mem);
        }
        CloseClipboard();
        return text;
    }
    // The modifier keys as this thread's edit controls see them (GetKeyState).
    static void SetShift(bool shift, bool control) {
        // The current state is read first so every other key keeps its state. Only the down bit is
        // written, for both the generic and the left-hand code, so a check on either code sees the
        // same modifier.
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        keys[VK_LSHIFT] = shift ? 0x80 : 0;
        keys[VK_CONTROL] = control ? 0x80 : 0;
        keys[VK_LCONTROL] = control ? 0x80 : 0;
        SetKeyboardState(keys);
    }
    // SendMessage goes straight to the window procedure and skips the queue, so TranslateMessage
    // never runs and no WM_CHAR follows. Only the control's key-down handling is exercised, and
    // typed characters must be sent as WM_CHAR on their own.
    static void Key(HWND hWnd, UINT vk) {
        SendMessageW(hWnd, WM_KEYDOWN, vk, 1);
        SendMessageW(hWnd, WM_KEYUP, vk, 0xC0000001);
    }
    // Returns the selection's end. Every test that reads it uses an empty selection, so the end is
    // the caret.
    static int Caret(HWND hWnd) {
        DWORD start = 0, end = 0;
        SendMessageW(hWnd, EM_GETSEL, WPARAM(&start), LPARAM(&end));
        return int(end);
    }

    apptest::CHostWindow m_host;
    CEditReadOnly m_readOnly;
    CEditFileName m_fileName;
};

TEST_F(EditFields, ClassNamesAndDefaultStyles) {
    wchar_t cls[64] = {};
    GetClassNameW(m_readOnly, cls, 64);
    EXPECT_STREQ(cls, L"WTL_EditReadOnly");
    GetClassNameW(m_fileName, cls, 64);
    EXPECT_STREQ(cls, L"WTL_EditFileName");
    CEditFileName plain;
    RECT r = {10, 80, 100, 96};
    ASSERT_NE(plain.Create(m_host, &r), nullptr);
    // A field created with no style argument must still have every bit of 0x56000000 set.
    EXPECT_EQ(plain.GetStyle() & 0x56000000, 0x56000000u);
}

// Each of the nine characters is typed at the end of "ab" and the text must stay "ab". The
// streamed code point names a failing character. Ordinary letters, digits, hyphen, dot, space,
// underscore and non-ASCII letters must all be accepted one by one.
TEST_F(EditFields, FileNameRefusesTheNineCharactersAndTakesOthers) {
    for (wchar_t ch : std::wstring(L"\\/:*?\"<>|")) {
        EXPECT_TRUE(CEditFileName::IsInvalidFileNameChar(ch));
        m_fileName.SetWindowText(L"ab");
        m_fileName.SetSel(2, 2);
        m_fileName.SendMessage(WM_CHAR, ch, 1);
        EXPECT_EQ(m_fileName.GetWindowText(), L"ab") << int(ch);
    }
    m_fileName.SetWindowText(L"");
    for (wchar_t ch : std::wstring(L"movie-1.mp4 ÄÖ_"))
        m_fileName.SendMessage(WM_CHAR, ch, 1);
    EXPECT_EQ(m_fileName.GetWindowText(), L"movie-1.mp4 ÄÖ_");
    EXPECT_FALSE(CEditFileName::IsInvalidFileNameChar(L'_'));
    EXPECT_FALSE(CEditFileName::IsInvalidFileNameChar(L'.'));
}

// Every paste route replaces a refused character with an underscore instead of dropping it, so
// "a:b" becomes "a_b" and "x*y?" becomes "x_y_".
TEST_F(EditFields, FileNameCleansEveryPastePath) {
    SetClipboard(L"a:b");
    m_fileName.SetWindowText(L"");
    m_fileName.SendMessage(WM_PASTE);
    EXPECT_EQ(m_fileName.GetWindowText(), L"a_b");

    // The edit's own Shift+Insert paste.
    SetClipboard(L"x*y?");
    m_fileName.SetWindowText(L"");
    SetShift(true, false);
    Key(m_fileName, VK_INSERT);
    SetShift(false, false);
    EXPECT_EQ(m_fileName.GetWindowText(), L"x_y_");

    // Ctrl+V typed as a control character.
    SetClipboard(L"<c>");
    m_fileName.SetWindowText(L"");
    m_fileName.SendMessage(WM_CHAR, 0x16, 1);
    // Both brackets of "<c>" are replaced, giving "_c_".
    EXPECT_EQ(m_fileName.GetWindowText(), L"_c_");

    m_fileName.SetWindowText(L"d");
    m_fileName.SetSel(1, 1);
    // With the caret at 1 in "d", the undoable replacement "|e" arrives as "_e", so the result is
    // "d_e".
    m_fileName.SendMessage(EM_REPLACESEL, TRUE, LPARAM(L"|e"));
    EXPECT_EQ(m_fileName.GetWindowText(), L"d_e");
    // Undo brings back a clean earlier text only.
    m_fileName.SendMessage(WM_UNDO);
    // Only the absence of refused characters is checked, not which earlier text the undo restored.
    EXPECT_EQ(m_fileName.GetWindowText().find_first_of(L"\\/:*?\"<>|"), std::wstring::npos);

    // The program's own text is taken as it is.
    m_fileName.SetWindowText(L"p:q");
    EXPECT_EQ(m_fileName.GetWindowText(), L"p:q");
}

// Right arrow leaves the caret at 1 in both fields, while End and Left still move it, to 4 and
// then to 3.
TEST_F(EditFields, RightArrowIsSwallowedInBothFields) {
    for (HWND field : {HWND(m_readOnly), HWND(m_fileName)}) {
        SetWindowTextW(field, L"abcd");
        SendMessageW(field, EM_SETSEL, 1, 1);
        Key(field, VK_RIGHT);
        EXPECT_EQ(Caret(field), 1);
        Key(field, VK_END);
        EXPECT_EQ(Caret(field), 4);
        Key(field, VK_LEFT);
        EXPECT_EQ(Caret(field), 3);
    }
}

// Before each step the whole text is selected, so any edit that got through would replace all of
// it. The step's name is streamed to identify a failing one.
TEST_F(EditFields, ReadOnlyTextNeverChanges) {
    m_readOnly.SetWindowText(L"C:\\Projects\\Info.plist");
    SetClipboard(L"pasted");
    struct Step {
        const char* what;
        UINT message;
        WPARAM wParam;
        bool shift;
    };
    const Step steps[] = {
        {"letter", WM_CHAR, 'x', false},
        {"backspace", WM_CHAR, VK_BACK, false},
        {"ctrl+v", WM_CHAR, 0x16, false},
        {"ctrl+x", WM_CHAR, 0x18, false},
        {"ctrl+z", WM_CHAR, 0x1A, false},
        {"delete", WM_KEYDOWN, VK_DELETE, false},
        {"shift+delete", WM_KEYDOWN, VK_DELETE, true},
        {"shift+insert", WM_KEYDOWN, VK_INSERT, true},
        {"paste", WM_PASTE, 0, false},
        {"cut", WM_CUT, 0, false},
        {"clear", WM_CLEAR, 0, false},
        {"undo", WM_UNDO, 0, false},
        {"em_undo", EM_UNDO, 0, false},
        {"ime", WM_IME_CHAR, 'y', false},
    };
    for (const Step& s : steps) {
        m_readOnly.SetSel(0, -1);
        // Shift is held only for the Shift+Delete and Shift+Insert steps and released before the
        // check.
        SetShift(s.shift, false);
        m_readOnly.SendMessage(s.message, s.wParam, 1);
        SetShift(false, false);
        EXPECT_EQ(m_readOnly.GetWindowText(), L"C:\\Projects\\Info.plist") << s.what;
    }
    EXPECT_EQ(Clipboard(), L"pasted");  // a swallowed cut leaves the clipboard alone

    // The program sets the text.
    m_readOnly.SetWindowText(L"D:\\Out");
    EXPECT_EQ(m_readOnly.GetWindowText(), L"D:\\Out");
}

// The clipboard is reset to "before" each round, so a copy route that does nothing fails the
// comparison.
TEST_F(EditFields, ReadOnlySelectionCanBeCopied) {
    m_readOnly.SetWindowText(L"D:\\Movies");
    struct Copy {
        const char* what;
        UINT message;
        WPARAM wParam;
        bool control;
    };
    const Copy copies[] = {
        {"wm_copy", WM_COPY, 0, false},
        {"ctrl+c", WM_CHAR, 0x03, true},
        {"ctrl+insert", WM_KEYDOWN, VK_INSERT, true},
    };
    for (const Copy& c : copies) {
        SetClipboard(L"before");
        m_readOnly.SetSel(0, -1);
        // Control is held only for the Ctrl+C and Ctrl+Insert routes.
        SetShift(false, c.control);
        m_readOnly.SendMessage(c.message, c.wParam, 1);
        SetShift(false, false);
        EXPECT_EQ(Clipboard(), L"D:\\Movies") << c.what;
    }
    // In "D:\Movies", indices 3 to 8 are the letters of "Movies", so copying this selection yields
    // exactly that word.
    m_readOnly.SetSel(3, 9);
    m_readOnly.SendMessage(WM_COPY);
    EXPECT_EQ(Clipboard(), L"Movies");
}

}  // namespace

// The open-file and folder dialogs, answered by a watcher thread that presses OK
// on the dialog as soon as it is shown.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <utility>

#include "winui/FileDialogs.h"
#include "tests/support/WindowTestSupport.h"

namespace {

// Presses OK on the first dialog box that the given thread shows; with a
// ready text, only once some control of the dialog shows that text (the
// folder dialog's status line shows the selected folder).
class OkPresser {
public:
    // Every member is initialised before the body starts the thread, so Run sees m_stop and
    // m_pressed as false.
    explicit OkPresser(DWORD threadId, std::wstring readyText = L"")
        : m_threadId(threadId), m_readyText(std::move(readyText)) {
        m_thread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    }
    // Stops the watcher and waits up to 30 s for it before closing its handle.
    ~OkPresser() {
        m_stop = true;
        WaitForSingleObject(m_thread, 30000);
        CloseHandle(m_thread);
    }
    bool Pressed() const { return m_pressed; }

private:
    // An EnumWindows callback: returning FALSE stops the enumeration at the first match.
    static BOOL CALLBACK Find(HWND hWnd, LPARAM data) {
        auto* self = reinterpret_cast<OkPresser*>(data);
        wchar_t cls[16] = {};
        GetClassNameW(hWnd, cls, 16);
        // #32770 is the system dialog box class. Only a visible one owned by the watched thread
        // counts.
        if (GetWindowThreadProcessId(hWnd, nullptr) == self->m_threadId && IsWindowVisible(hWnd) &&
            std::wstring(cls) == L"#32770") {
            self->m_dialog = hWnd;
            return FALSE;
        }
        return TRUE;
    }
    static BOOL CALLBACK FindText(HWND hWnd, LPARAM data) {
        auto* self = reinterpret_cast<OkPresser*>(data);
        wchar_t text[MAX_PATH] = {};
        GetWindowTextW(hWnd, text, MAX_PATH);
        // Compared case-insensitively, since the dialog may show the path in a different case.
        if (_wcsicmp(text, self->m_readyText.c_str()) == 0) {
            self->m_ready = true;
            return FALSE;
        }
        return TRUE;
    }
    // With no ready text, the dialog counts as ready as soon as it is found.
    bool Ready() {
        if (m_readyText.empty())
            return true;
        // Cleared before each scan, so a match from an earlier round is not reused.
        m_ready = false;
        EnumChildWindows(m_dialog, FindText, LPARAM(this));
        return m_ready;
    }
    static DWORD WINAPI Run(LPVOID p) {
        auto* self = static_cast<OkPresser*>(p);
        // At most 3000 rounds of at least 10 ms each, roughly 30 s or more, ending early once
        // stopped or pressed.
        for (int i = 0; i < 3000 && !self->m_stop && !self->m_pressed; ++i) {
            if (!self->m_dialog)
                EnumWindows(Find, LPARAM(self));
            // After 1500 rounds, about 15 s, OK is pressed even if the ready text never appeared.
            if (self->m_dialog && (self->Ready() || i > 1500)) {  // never wait for ever
                Sleep(100);  // let the dialog finish handling its start-up messages
                // Posted rather than sent, so the watcher never blocks on the dialog's thread.
                // lParam carries the OK button's handle, as a real click would.
                PostMessageW(self->m_dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                             LPARAM(GetDlgItem(self->m_dialog, IDOK)));
                self->m_pressed = true;
            }
            Sleep(10);
        }
        return 0;
    }

    DWORD m_threadId;
    std::wstring m_readyText;
    bool m_ready = false;
    HANDLE m_thread = nullptr;
    HWND m_dialog = nullptr;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_pressed{false};
};

// Creates the folder if it does not exist; if it already exists, the failed CreateDirectoryW is
// ignored.
std::wstring TempFolder() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // GetTempPathW's result ends with a backslash, so the name is appended directly.
    std::wstring folder = std::wstring(temp) + L"winui-dialogs";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

TEST(FileDialogs, OpenFileDialogReturnsTheChosenFile) {
    std::wstring file = TempFolder() + L"\\Info.plist";
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    // The literal's own terminating null supplies the second null that ends the filter list.
    COpenFileDialog dlg(L"plist", file.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                        L"Info Files (*.plist)\0*.plist\0");
    INT_PTR result;
    {
        // Started before DoModal, which blocks this thread until the dialog closes.
        OkPresser presser(GetCurrentThreadId());
        result = dlg.DoModal(nullptr);
        EXPECT_TRUE(presser.Pressed());
    }
    EXPECT_EQ(result, IDOK);
    // Compared case-insensitively; the failure message narrows each wide character of the path.
    EXPECT_EQ(_wcsicmp(dlg.GetFilePath(), file.c_str()), 0) << std::string(file.begin(), file.end());
    DeleteFileW(file.c_str());
}

TEST(FileDialogs, FolderDialogStartsOnTheInitialFolder) {
    // COM is initialised for the folder dialog and uninitialised at the end of the test.
    CoInitialize(nullptr);
    std::wstring folder = TempFolder();
    CFolderDialog dlg(nullptr, L"Select Export Directory:",
                      BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT | BIF_RETURNFSANCESTORS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE);
    dlg.SetInitialFolder(folder.c_str());
    INT_PTR result;
    {
        // Waits for a control showing the folder, so OK is pressed only once the dialog is on the
        // initial folder.
        OkPresser presser(GetCurrentThreadId(), folder);
        result = dlg.DoModal(nullptr);
        EXPECT_TRUE(presser.Pressed());
    }
    EXPECT_EQ(result, IDOK);
    // Compared case-insensitively with the folder the dialog started on.
    EXPECT_EQ(_wcsicmp(dlg.GetFolderPath().c_str(), folder.c_str()), 0);
    CoUninitialize();
}

}  // namespace

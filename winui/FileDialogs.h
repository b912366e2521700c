// The open-file and folder dialogs the converter's commands run.
//
//   COpenFileDialog dlg(L"plist", initialName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
//                       L"Info Files (*.plist)\0*.plist\0", frame);
//   if (dlg.DoModal() == IDOK) use(dlg.GetFilePath());
//
//   CFolderDialog dlg(frame, L"Select Export Directory:", BIF_RETURNONLYFSDIRS | ...);
//   dlg.SetInitialFolder(current);             // selected and expanded when shown
//   if (dlg.DoModal() == IDOK) use(dlg.GetFolderPath());
//
// DoModal's owner defaults to the active window (GetActiveWindow), else the parent.
// The folder dialog needs COM initialised on the calling thread.
#pragma once

#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>

#include <string>

class COpenFileDialog {
public:
    // filter: pairs of zero-terminated texts ending in an extra zero, as OPENFILENAMEW takes it.
    COpenFileDialog(LPCWSTR defaultExt = nullptr, LPCWSTR fileName = nullptr, DWORD flags = 0, LPCWSTR filter = nullptr,
                    HWND parent = nullptr);

    // IDOK with GetFilePath() set, IDCANCEL when cancelled or failed.
    INT_PTR DoModal(HWND owner = ::GetActiveWindow());
    const wchar_t* GetFilePath() const { return m_szFileName; }

private:
    OPENFILENAMEW m_ofn;
    wchar_t m_szFileName[MAX_PATH];
    wchar_t m_szFileTitle[MAX_PATH];
    HWND m_parent;
};

class CFolderDialog {
public:
    CFolderDialog(HWND parent = nullptr, LPCWSTR title = nullptr, UINT flags = BIF_RETURNONLYFSDIRS);

    // The folder that is selected (and, with expand, opened out) when the dialog shows.
    void SetInitialFolder(LPCWSTR path, bool expand = true);

    // IDOK with GetFolderPath() set, IDCANCEL otherwise.
    INT_PTR DoModal(HWND owner = ::GetActiveWindow());
    const std::wstring& GetFolderPath() const { return m_folderPath; }

private:
    static int CALLBACK BrowseCallback(HWND hWnd, UINT uMsg, LPARAM lParam, LPARAM data);

    BROWSEINFOW m_bi;
    HWND m_parent;
    std::wstring m_title;
    std::wstring m_initialFolder;
    bool m_expand = true;
    std::wstring m_folderPath;
    wchar_t m_displayName[MAX_PATH];
};

// The main window's behaviour: its message map, menu commands, buttons, the
// engine's messages, the finished hook and the closing rules.

#include "app/CConvertMainFrame.h"

#include "app/ExitThread.h"
#include "app/OutputFileName.h"
#include "app/ProjectPathInCodePage.h"
#include "app/ShellCommand.h"
#include "core/AnsiPath.h"
#include "core/FileUtil.h"
#include "core/PathUtil.h"
#include "core/StringUtil.h"
#include "core/TextConvert.h"
#include "core/ZDGeometry.h"
#include "engine/ConvertStatusText.h"
#include "engine/ExportFailureLine.h"
#include "engine/ZDConvertSession.h"
#include "services/CUserDefault.h"
#include "services/Localization.h"
#include "services/WideFormat.h"
#include "services/ZDSettings.h"
#include "winui/CAppModule.h"
#include "winui/FileDialogs.h"

// Checks, while Open Info.plist and Start Export are held, whether the export's
// worker has ended: nothing tells the window so, since the worker touches
// nothing of the controller after its finished hook.
#define WORKER_END_TIMER 0x4C57
#define WORKER_END_CHECK_MS 50

BOOL CConvertMainFrame::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                             DWORD dwMsgMapID) {
    HandledScope scope(m_bMsgHandled);
    return DispatchWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
}

BOOL CConvertMainFrame::PreTranslateMessage(MSG* msg) {
    if (CConvertBaseFrame::PreTranslateMessage(msg))
        return TRUE;
    return m_view.PreTranslateMessage(msg);
}

void CConvertMainFrame::OnCommand(UINT, UINT id, HWND) {
    SetMsgHandled(FALSE);
    if (id == ID_APP_ABOUT) {
        SetMsgHandled(TRUE);
        DialogBoxParamW(_Module.GetModuleInstance(), MAKEINTRESOURCEW(IDD_ABOUTBOX), m_hWnd, AboutDlgProc, 0);
    } else if (id == ID_APP_EXIT) {
        SetMsgHandled(TRUE);
        if (IsWindow())
            PostMessage(WM_CLOSE);
    } else {
        DefWindowProc();
    }
}

void CConvertMainFrame::OnClicked(UINT notifyCode, UINT id, HWND control) {
    // The controls all have id 0: a click is told apart by the handle of the
    // control that sent it.
    if (Command command = ClickCommandOf(control))
        (this->*command)(notifyCode, id, control);
}

void CConvertMainFrame::OnOpenInfoPlist(UINT, UINT, HWND) {
    std::string folder;
    {
        CUserDefault defaults;
        defaults.OpenUserDefault();
        folder = WideToAnsiPath(defaults.GetWideString("ProjectPath").c_str());
    }
    if (folder.empty())
        folder = ZDSettings::Shared()->ProjectPath();
    std::wstring initialName = AnsiToWide(PathAppendComponent(folder, "*.plist").c_str());
    COpenFileDialog dialog(L"plist", initialName.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                           L"Info Files (*.plist)\0*.plist\0", m_hWnd);
    if (dialog.DoModal(GetActiveWindow()) != IDOK)
        return;
    std::wstring chosen = dialog.GetFilePath();
    std::string narrow = ProjectPathInCodePage(chosen);
    std::string current = Session() ? Session()->InfoPlistPath() : std::string();
    if (narrow.empty() || !StringEqualsNoCase(narrow, current))
        LoadProject(chosen);
}

void CConvertMainFrame::OnSelectOutputDir(UINT, UINT, HWND) {
    std::wstring current = m_outputDirEdit.GetWindowText();
    CFolderDialog dialog(
        m_hWnd, GetLocalizedWString(CFSTR("Select Export Directory:")).c_str(),
        BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT | BIF_RETURNFSANCESTORS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE);
    if (!current.empty())
        dialog.SetInitialFolder(current.c_str(), true);
    if (dialog.DoModal(GetActiveWindow()) != IDOK)
        return;
    m_outputDirEdit.SetWindowText(dialog.GetFolderPath().c_str());
    // A folder the code page cannot name is not stored as another one; Start
    // Export refuses it from the field.
    std::string folder = WideToAnsiPath(dialog.GetFolderPath().c_str());
    if (folder.empty())
        return;
    CUserDefault defaults;
    defaults.OpenUserDefault();
    defaults.SetString("OutputPath", folder);
}

void CConvertMainFrame::SelectInExplorer(const std::string& path) {
    std::wstring parameters = AnsiToWide(FormatString("/select,%s", path.c_str()).c_str());
    IssueShellCommand(L"open", L"explorer.exe", parameters.c_str());
}

void CConvertMainFrame::OnShowContents(UINT, UINT, HWND) {
    ZDConvertSession* project = Session();
    if (!project)
        return;
    if (FileExists(AnsiToUtf8(project->ProjectFolder().c_str()).c_str()))
        SelectInExplorer(project->ProjectFolder());
}

void CConvertMainFrame::OnCheckOutput(UINT, UINT, HWND) {
    if (!Session())
        return;
    if (GetOutputPath().empty())
        ComposeOutputPath(0);
    std::string path = GetOutputPath();
    if (!path.empty() && FileExists(AnsiToUtf8(path.c_str()).c_str()))
        SelectInExplorer(path);
}

bool CConvertMainFrame::OutputFolder(std::string& folder) {
    std::wstring field = m_outputDirEdit.GetWindowText();
    folder = WideToAnsiPath(field.c_str());
    if (!field.empty() && folder.empty())
        return false;
    if (folder.empty())
        folder = PathDeleteLastComponent(Session()->ProjectFolder());
    return true;
}

void CConvertMainFrame::TellRefusedOutputFolder() {
    std::string folder = WideToUtf8(m_outputDirEdit.GetWindowText().c_str());
    WriteExportFailureLine(Session(), nullptr, "output folder", EXPORT_RESULT_NO_INPUT, folder.c_str());
    m_statusText.SetWindowText(MakeFailedStatusText().c_str());
}

void CConvertMainFrame::ComposeOutputPath(int) {
    if (!Session())
        return;
    std::string folder;
    if (!OutputFolder(folder))
        return;
    // A refused character that reached the field by any way never names
    // another folder or a stream.
    std::string name = SafeOutputFileName(m_fileNameEdit.GetWindowText());
    if (name.empty())
        name = DefaultOutputName();
    std::string path = MakeOutputPath(folder, name);
    if (path.empty())
        return;
    m_fileNameEdit.SetWindowText(AnsiToWide(name.c_str()).c_str());
    SetOutputPath(path);
}

void CConvertMainFrame::OnToggleCheck(UINT, UINT, HWND control) {
    // A BS_CHECKBOX button does not change its state by itself.
    CButton box(control);
    box.SetCheck(box.GetCheck() == BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED);
}

void CConvertMainFrame::OnFileNameChange(UINT, UINT, HWND control) {
    if (control != m_fileNameEdit || m_refillingFileName)
        return;
    if (m_fileNameEdit.GetWindowTextLength() != 0)
        return;
    std::string name = DefaultOutputName();
    if (name.empty())
        return;
    m_refillingFileName = true;
    m_fileNameEdit.SetWindowText(AnsiToWide(name.c_str()).c_str());
    m_refillingFileName = false;
}

void CConvertMainFrame::OnStartExport(UINT, UINT, HWND) {
    // The previous worker may still be ending: nothing may change its settings.
    if (IsExportBusy())
        return;
    bool microphone = m_microphoneCheck.GetCheck() == BST_CHECKED;
    if (!Session())
        return;
    int selected = m_sizeCombo.GetCurSel();
    if (selected < 0 || m_sizeCombo.GetLBTextLen(selected) <= 0)
        return;
    std::wstring choice = m_sizeCombo.GetLBText(selected);
    std::string folder;
    if (!OutputFolder(folder)) {
        TellRefusedOutputFolder();
        return;
    }
    ComposeOutputPath(0);
    if (GetOutputPath().empty())
        return;

    ZDSize size = FrameSizeOfChoice(WideToUtf8(choice.c_str()));
    if (!(size.width > 0.0f) || !(size.height > 0.0f))
        return;
    if (!MayReplaceOutput())
        return;
    Session()->SetExportSize(size.width, size.height);
    Session()->SetExportMicrophone(microphone);
    if (StartConvert())
        ApplyPhase(MFP_EXPORT_STARTED);
}

bool CConvertMainFrame::MayReplaceOutput() {
    std::string path = GetOutputPath();
    // Only a file is offered for replacing. A folder at the path is not asked
    // about: the export fails at once, as for any output that cannot be replaced.
    int isFolder = 0;
    if (!FileExistsWithKind(AnsiToUtf8(path.c_str()).c_str(), &isFolder) || isFolder)
        return true;
    // The translation is never used as a format: only its "%s" is filled in.
    std::wstring question = GetLocalizedWString(CFSTR("%s already exists.\nDo you want to replace it?"));
    ReplaceAllInWString(question, L"%s", AnsiToWide(PathLastComponent(path).c_str()));
    return MessageBoxW(m_hWnd, question.c_str(), GetWindowText().c_str(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) ==
           IDYES;
}

void CConvertMainFrame::OnStopExport(UINT, UINT, HWND) {
    if (StopConvert()) {
        BOOL handled = TRUE;
        OnConvertEnded(WM_CONVERT_FINISHED, 0, 0, handled);
    }
}

void CConvertMainFrame::HoldRefusedUntilWorkerEnded() {
    SetTimer(m_hWnd, WORKER_END_TIMER, WORKER_END_CHECK_MS, nullptr);
}

void CConvertMainFrame::OnTimer(UINT_PTR id) {
    if (id != WORKER_END_TIMER || IsExportBusy())
        return;
    KillTimer(m_hWnd, WORKER_END_TIMER);
    // Stop offered means an export runs again, whose state stands. Open
    // comes back first: whenever Start is offered, Open is offered too.
    if (m_stopButton.IsWindowEnabled())
        return;
    m_openButton.EnableWindow(TRUE);
    if (Session())
        m_startButton.EnableWindow(TRUE);
}

LRESULT CConvertMainFrame::OnConvertStatus(UINT, WPARAM, LPARAM lParam, BOOL&) {
    const wchar_t* text = lParam ? (const wchar_t*)lParam : L"Status ...";
    if (IsWindow() && m_statusText.IsWindow())
        m_statusText.SetWindowText(text);
    delete[](wchar_t*) lParam;
    return 0;
}

LRESULT CConvertMainFrame::OnConvertProgress(UINT, WPARAM, LPARAM lParam, BOOL&) {
    int percent = (int)(int32_t)lParam;
    percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    if (IsWindow() && m_progress.IsWindow())
        m_progress.SetPos(percent);
    return 0;
}

LRESULT CConvertMainFrame::OnConvertPreview(UINT, WPARAM wParam, LPARAM lParam, BOOL&) {
    // The bitmap is ours: the preview takes it over, or it is deleted here.
    ScopedGdiObject<HBITMAP> bitmap((HBITMAP)lParam);
    if (IsWindow() && m_preview.IsWindow())
        m_preview.SetPicture(bitmap.Release(), (int)wParam);
    return 0;
}

LRESULT CConvertMainFrame::OnConvertStopRequest(UINT, WPARAM, LPARAM, BOOL&) {
    OnStopExport(BN_CLICKED, 0, m_stopButton);
    return 0;
}

LRESULT CConvertMainFrame::OnConvertEnded(UINT message, WPARAM, LPARAM, BOOL&) {
    if (message == WM_CONVERT_FINISHED)
        ApplyPhase(MFP_EXPORT_ENDED);
    return 0;
}

HWND CConvertMainFrame::GetNotifyWindow() {
    HWND window = m_hWnd;
    return ::IsWindow(window) ? window : nullptr;
}

void CConvertMainFrame::OnConvertFinished(void*) {
    // A failed or stopped export has no new movie to show: an older file of
    // that name is never presented as its result.
    if (LastExportOutcome() != CONVERT_OUTCOME_SUCCEEDED)
        return;
    int openAfter = m_openAfterCheck.GetCheck();
    if (!Session())
        return;
    std::string path = GetOutputPath();
    if (path.empty() || !FileExists(AnsiToUtf8(path.c_str()).c_str()))
        return;
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    if (openAfter == BST_CHECKED)
        IssueShellCommand(L"open", AnsiToWide(path.c_str()).c_str(), nullptr);
    else
        SelectInExplorer(path);
    if (SUCCEEDED(com))
        CoUninitialize();
}

int CConvertMainFrame::CanCloseWindow(HWND) {
    // The worker's finished hook uses this window: it stays until the worker has ended.
    return IsExportBusy() ? 0 : 1;
}

void CConvertMainFrame::OnWindowDestroy(HWND) {
    // The window destroys its menu with itself.
    m_menuBar = m_fileMenu = m_helpMenu = nullptr;
    StartExitThread(this);
}

// The converter's main window: a frame of fixed 820 x 432 client size, always
// on top, with twenty child controls (all of id 0, told apart by handle), a
// menu and the About dialog. It is also the engine's controller: it names
// itself as the window that receives the engine's messages and overrides the
// finished hook, which runs on the export's worker thread.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "app/CConvertBaseFrame.h"
#include "app/CEditFileName.h"
#include "app/CEditReadOnly.h"
#include "app/CImageView.h"
#include "app/CProgressControl.h"
#include "app/CZDAirplayConvertView.h"
#include "app/MainFrameStates.h"
#include "engine/ZDConvertController.h"
#include "winui/CButton.h"
#include "winui/CComboBox.h"
#include "winui/CWindow.h"

#ifndef ID_APP_ABOUT
#define ID_APP_ABOUT 0xE140
#endif
#ifndef ID_APP_EXIT
#define ID_APP_EXIT 0xE141
#endif

#define IDD_ABOUTBOX 100

// A process-wide bold Arial of height 13, made on the first call.
// kept: no caller in this program
HFONT GetCachedBoldArialFont();
// The About dialog's procedure: centred on open, ended by OK or Cancel.
INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

struct CConvertMainFrameTestAccess;

class CConvertMainFrame : public CConvertBaseFrame, public ZDConvertController {
public:
    CConvertMainFrame();
    ~CConvertMainFrame() override;

    // Creates the window (or ends the process when it cannot) and opens the
    // project the command line names.
    bool StartUp(const std::wstring& commandLine, int showCommand);
    // The same for a command line in the system code page.
    // kept: no caller in this program
    bool StartUp(const std::string& commandLine, int showCommand);
    // Opens the project a path names (an Info.plist, any .plist of the folder,
    // or the folder) and refills the controls.
    bool LoadProject(const std::string& path);
    // The same for a path from the user or the system, narrowed to the system
    // code page (ProjectPathInCodePage). A path the code page cannot name is
    // refused as a broken project is: it is told on standard output and no
    // project stays open.
    bool LoadProject(const std::wstring& path);
    // kept: no caller in this program
    bool RejectPath(const std::string& path) { return false; }

    // Saves the handled flag, runs DispatchWindowMessage, restores the flag.
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD dwMsgMapID = 0) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnIdle() override { return FALSE; }

    // Frame operations.
    LRESULT OnEraseBkgnd(HDC dc) override;
    // The menu commands; any other command runs the default window procedure
    // and goes on through the map.
    void OnCommand(UINT notifyCode, UINT id, HWND control) override;
    // Re-enables Open Info.plist and Start Export once the worker has ended.
    void OnTimer(UINT_PTR id) override;

    // Listener hooks.
    void OnWindowClose(HWND window) override {}
    void OnWindowDestroy(HWND window) override;
    int CanCloseWindow(HWND window) override;
    void OnWindowCreate(HWND window, CREATESTRUCTW* create) override;
    void OnWindowPaint(HWND window, HDC dc) override;
    void OnWindowSizing(HWND window, UINT edge, RECT* rect) override;

    // Controller overrides.
    HWND GetNotifyWindow() override;
    void OnConvertFinished(void* context) override;

protected:
    virtual void SetControlFonts(int unused);
    virtual void GetWndClassInfo();
    // Fills the controller's output path from the folder and name fields.
    virtual void ComposeOutputPath(int unused);

private:
    friend struct CConvertMainFrameTestAccess;
    // A command run for a control's notification.
    typedef void (CConvertMainFrame::*Command)(UINT notifyCode, UINT id, HWND control);
    struct ChildSpec;

    // The message map; what no entry takes goes on to the frame base's map.
    WINUI_BEGIN_NAMED_MSG_MAP(DispatchWindowMessage)
    WINUI_COMMAND_HANDLER_EX(OnCommand)
    WINUI_MESSAGE_HANDLER(WM_CONVERT_STOP, OnConvertStopRequest)
    WINUI_MESSAGE_HANDLER(WM_CONVERT_STATUS, OnConvertStatus)
    WINUI_MESSAGE_HANDLER(WM_CONVERT_PROGRESS, OnConvertProgress)
    WINUI_MESSAGE_HANDLER(WM_CONVERT_PREVIEW, OnConvertPreview)
    WINUI_MESSAGE_HANDLER(WM_CONVERT_FINISHED, OnConvertEnded)
    WINUI_COMMAND_CODE_HANDLER_CRACKED(EN_CHANGE, OnFileNameChange)
    WINUI_COMMAND_CODE_SWALLOW(EN_UPDATE)
    WINUI_COMMAND_CODE_HANDLER_CRACKED(BN_CLICKED, OnClicked)
    WINUI_CHAIN_MSG_MAP(CConvertBaseFrame)
    WINUI_END_MSG_MAP()

    // Building the window, in its stages.
    bool CreateMainMenu(HWND window);
    // The twenty controls in creation order, with all that is particular to
    // each; the fonts, the click routes and the state table's controls are
    // read from it.
    std::vector<ChildSpec> ChildTable();
    void CreateChildren(HWND parent);

    // Refills every control from the current session; true when one is open.
    bool UpdateFromSession(const std::string& path);

    // Commands, each with the notification's code, id and sender.
    void OnClicked(UINT notifyCode, UINT id, HWND control);
    void OnFileNameChange(UINT notifyCode, UINT id, HWND control);
    void OnOpenInfoPlist(UINT notifyCode, UINT id, HWND control);
    void OnSelectOutputDir(UINT notifyCode, UINT id, HWND control);
    void OnShowContents(UINT notifyCode, UINT id, HWND control);
    void OnCheckOutput(UINT notifyCode, UINT id, HWND control);
    void OnToggleCheck(UINT notifyCode, UINT id, HWND control);
    void OnStartExport(UINT notifyCode, UINT id, HWND control);
    void OnStopExport(UINT notifyCode, UINT id, HWND control);
    // The output folder in the system code page: the field's folder, else the
    // project folder's parent. False when the field names a folder that the
    // code page cannot name, not even by its short form.
    bool OutputFolder(std::string& folder);
    // Tells that the output folder was refused: the export's failure line on
    // standard output, naming the folder, and the failed status.
    void TellRefusedOutputFolder();
    // Asks whether the file at the output path may be replaced; true when
    // no file stands there (nothing, or a folder) or the user answers Yes.
    bool MayReplaceOutput();

    // Engine messages; each returns 0.
    LRESULT OnConvertStatus(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnConvertProgress(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnConvertPreview(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnConvertStopRequest(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnConvertEnded(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);

    // Applies a column of the state table to the controls. While
    // IsExportBusy, the commands refused until the worker has ended (Open
    // Info.plist, Start Export) stay disabled; HoldRefusedUntilWorkerEnded
    // gives them back.
    void ApplyPhase(MainFramePhase phase);
    // The control of a row of the state table, or nullptr.
    static CWindow* ControlOf(const std::vector<ChildSpec>& children, MainFrameControl control);
    // What a click on the control runs, or nullptr.
    Command ClickCommandOf(HWND sender);
    // Explorer opens the folder that holds the path, with the path selected.
    static void SelectInExplorer(const std::string& path);
    // Keeps Open Info.plist and Start Export disabled until the export's
    // worker has ended: both are refused until then, so neither is offered.
    void HoldRefusedUntilWorkerEnded();

    // The menu bar is the window's once set (destroyed with it), else this
    // object's; the pop-ups belong to the bar.
    HMENU m_menuBar = nullptr;
    HMENU m_fileMenu = nullptr;
    HMENU m_helpMenu = nullptr;
    CZDAirplayConvertView m_view;
    CWindow m_statusText;
    CProgressControl m_progress;
    CWindow m_sourceLabel;
    CEditReadOnly m_sourceEdit;
    CButton m_openButton;
    CButton m_showContentsButton;
    CImageView m_preview;
    CWindow m_outputLabel;
    CButton m_outputDirButton;
    CEditReadOnly m_outputDirEdit;
    CWindow m_settingLabel;
    CComboBox m_sizeCombo;
    CWindow m_saveAsLabel;
    CEditFileName m_fileNameEdit;
    CButton m_openAfterCheck;
    CButton m_checkOutputButton;
    CButton m_stopButton;
    CButton m_startButton;
    CWindow m_hintText;
    CButton m_microphoneCheck;

    // UI thread only: set while OnFileNameChange refills the field, so that
    // the change it makes itself is not handled again.
    bool m_refillingFileName = false;
};

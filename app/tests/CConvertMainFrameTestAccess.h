// What the tests reach of a CConvertMainFrame beyond its public face: the
// controls they read and fill, and the commands and handlers they run
// directly.
#pragma once

#include "app/CConvertMainFrame.h"

// Hands tests references to the frame's control members and runs its output-path composition, its
// start-export command and its preview handler directly, with no message or click in between. Each
// accessor returns the member itself, not a copy, so what a test sets on it is what the frame
// sees.
struct CConvertMainFrameTestAccess {
    static CWindow& StatusText(CConvertMainFrame& frame) { return frame.m_statusText; }
    static CWindow& Progress(CConvertMainFrame& frame) { return frame.m_progress; }
    static CWindow& SourceLabel(CConvertMainFrame& frame) { return frame.m_sourceLabel; }
    static CWindow& Preview(CConvertMainFrame& frame) { return frame.m_preview; }
    static CWindow& OutputLabel(CConvertMainFrame& frame) { return frame.m_outputLabel; }
    static CWindow& SettingLabel(CConvertMainFrame& frame) { return frame.m_settingLabel; }
    static CWindow& SaveAsLabel(CConvertMainFrame& frame) { return frame.m_saveAsLabel; }
    static CWindow& HintText(CConvertMainFrame& frame) { return frame.m_hintText; }
    static CButton& MicrophoneCheck(CConvertMainFrame& frame) { return frame.m_microphoneCheck; }
    static CEditReadOnly& SourceEdit(CConvertMainFrame& frame) { return frame.m_sourceEdit; }
    static CButton& OpenButton(CConvertMainFrame& frame) { return frame.m_openButton; }
    static CButton& ShowContentsButton(CConvertMainFrame& frame) { return frame.m_showContentsButton; }
    static CButton& OutputDirButton(CConvertMainFrame& frame) { return frame.m_outputDirButton; }
    static CEditReadOnly& OutputDirEdit(CConvertMainFrame& frame) { return frame.m_outputDirEdit; }
    static CComboBox& SizeCombo(CConvertMainFrame& frame) { return frame.m_sizeCombo; }
    static CEditFileName& FileNameEdit(CConvertMainFrame& frame) { return frame.m_fileNameEdit; }
    static CButton& OpenAfterCheck(CConvertMainFrame& frame) { return frame.m_openAfterCheck; }
    static CButton& CheckOutputButton(CConvertMainFrame& frame) { return frame.m_checkOutputButton; }
    static CButton& StopButton(CConvertMainFrame& frame) { return frame.m_stopButton; }
    static CButton& StartButton(CConvertMainFrame& frame) { return frame.m_startButton; }

    // The argument is 0; a test then reads the composed path with GetOutputPath and the cleaned
    // name in the file-name field.
    static void ComposeOutputPath(CConvertMainFrame& frame) { frame.ComposeOutputPath(0); }
    // Calls the command handler as for a BN_CLICKED from the Start button with id 0; being a
    // direct call, it runs whatever the button's enabled state.
    static void StartExport(CConvertMainFrame& frame) { frame.OnStartExport(BN_CLICKED, 0, frame.m_startButton); }
    static LRESULT ConvertPreview(CConvertMainFrame& frame, WPARAM wParam, LPARAM lParam) {
        // handled starts TRUE and its value after the call is dropped; only the handler's result
        // comes back, even for a frame that has no window.
        BOOL handled = TRUE;
        return frame.OnConvertPreview(WM_CONVERT_PREVIEW, wParam, lParam, handled);
    }
};

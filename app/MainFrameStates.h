// Which controls of the main window are enabled in each phase: start-up, no
// project, project open, export started, export ended. Statics, the status
// line, the progress bar and the preview are never disabled.
#pragma once

// The rows of the table; the main window's child table names each row's control.
enum MainFrameControl {
    MFC_SOURCE_EDIT,
    MFC_OPEN_BUTTON,
    MFC_SHOW_CONTENTS_BUTTON,
    MFC_SIZE_COMBO,
    MFC_OUTPUT_DIR_EDIT,
    MFC_OUTPUT_DIR_BUTTON,
    MFC_FILE_NAME_EDIT,
    MFC_OPEN_AFTER_CHECK,
    MFC_CHECK_OUTPUT_BUTTON,
    MFC_START_BUTTON,
    MFC_STOP_BUTTON,
    MFC_MICROPHONE_CHECK,
    MFC_COUNT
};

enum MainFramePhase { MFP_START_UP, MFP_NO_PROJECT, MFP_PROJECT_OPEN, MFP_EXPORT_STARTED, MFP_EXPORT_ENDED, MFP_COUNT };

enum MainFrameEnable { MFE_KEEP, MFE_ENABLE, MFE_DISABLE };

// What the phase does to the control.
MainFrameEnable MainFrameControlState(MainFramePhase phase, MainFrameControl control);

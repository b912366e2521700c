// The controller's export operations: one export at a time on a worker thread
// of its own, and stopping it from the UI thread.

#include "engine/ZDConvertController.h"

#include <stdio.h>

#include <utility>

#include "core/CFRef.h"
#include "core/FileUtil.h"
#include "core/TextConvert.h"
#include "core/TrackKeys.h"
#include "core/ZDArray.h"
#include "core/ZDPlistHelp.h"
#include "engine/ConvertStatusText.h"
#include "engine/ExportFailureLine.h"
#include "engine/ZDConvertSession.h"

bool ZDConvertController::StartConvert() {
    if (!session || IsExportBusy())
        return false;
    worker.Close();  // the previous export's, ended
    if (!FileExists(AnsiToUtf8(session->InfoPlistPath().c_str()).c_str()) ||
        !FileExists(AnsiToUtf8(session->ProjectFolder().c_str()).c_str()))
        return false;
    // The export reads only its own copies of the settings and the output
    // path, so nothing the window changes during the export reaches it.
    CFRef<CFMutableDictionaryRef> settingsCopy(session->CopyExportSettings());
    ZDPlistHelp settings;
    settings.Attach(settingsCopy, 0);
    float width = settings.GetFloat(EXPORT_KEY_WIDTH);
    float height = settings.GetFloat(EXPORT_KEY_HEIGHT);
    if (!(width > 0) || !(height > 0))
        return false;
    settings.SetFloat(width, EXPORT_KEY_WIDTH);
    settings.SetFloat(height, EXPORT_KEY_HEIGHT);
    session->SetExportSize(width, height);

    uint32_t expected = flags.load();
    do {
        if (expected & CONVERT_FLAG_CONVERTING)
            return false;
    } while (!flags.compare_exchange_weak(expected, expected | CONVERT_FLAG_CONVERTING));

    session->UseExportSettings(std::move(settingsCopy));
    exportOutputPath = outputPath;

    // The worker is held, with its id, before it runs.
    if (!worker.StartSuspended(ConvertThreadProc, this)) {
        printf("start thread failed,errno:%d\n", (int)GetLastError());
        session->UseExportSettings(CFRef<CFMutableDictionaryRef>());
        flags.fetch_and(~CONVERT_FLAG_CONVERTING);
        return false;
    }
    worker.Resume();
    return true;
}

unsigned __stdcall ConvertThreadProc(void* argument) {
    if (!argument)
        return 0;
    ZDConvertController* controller = (ZDConvertController*)argument;
    return controller->ConvertThread(controller);
}

unsigned ZDConvertController::ConvertThread(void*) {
    bool exported = false;
    int result = EXPORT_RESULT_NONE;
    ZDConvertSession* current = session.get();
    // The export's settings are the copy StartConvert handed to the session.
    if (current && current->HasExportSettingsCopy()) {
        ZDSize size = current->ExportSize();
        bool microphone = current->ExportMicrophone();
        if (size.width > 0 && size.height > 0) {
            current->SetSizeMode(SIZE_MODE_EXPORT);
            std::string xml;
            current->BuildXml(xml);
            if (!xml.empty()) {
                std::string output = AnsiToUtf8(exportOutputPath.c_str());
                bool withMic = microphone && ZDArrayGetCount(current->MicrophoneTracks()) > 0;
                if (withMic) {
                    std::string micXml;
                    current->BuildMicXml(micXml, nullptr);
                    result = current->Export(xml, output, micXml);
                } else {
                    result = current->ExportWithoutMic(xml, output);
                }
                exported = true;
            }
        }
        current->UseExportSettings(CFRef<CFMutableDictionaryRef>());
    }
    // An export that never reached the run failed all the same.
    if (!exported)
        WriteExportFailureLine(current, nullptr, "building the description", EXPORT_RESULT_NO_INPUT);
    if (exported) {
        // The end is known before the window hears of it, so the window and
        // the hook never take a failed or stopped export for a finished one.
        ConvertOutcome outcome = (flags.load() & CONVERT_FLAG_STOP_REQUESTED) ? CONVERT_OUTCOME_STOPPED
                                 : result == EXPORT_RESULT_DONE               ? CONVERT_OUTCOME_SUCCEEDED
                                                                              : CONVERT_OUTCOME_FAILED;
        lastResult = result;
        lastOutcome = outcome;
        if (outcome == CONVERT_OUTCOME_FAILED)
            PostStatusText(MakeFailedStatusText());
        PostToNotifyWindow(WM_CONVERT_FINISHED, 0, 0);
        DeleteTempFiles();
    }
    flags = 0;
    // Nothing of the controller is touched after the hook: it may end the controller.
    if (exported)
        OnConvertFinished(this);
    return 0;
}

bool ZDConvertController::StopConvert() {
    RequestStop();
    return true;
}

int ZDConvertController::RequestStop() {
    uint32_t expected = flags.load();
    do {
        if (!(expected & CONVERT_FLAG_CONVERTING) || (expected & CONVERT_FLAG_STOP_REQUESTED))
            return 0;
    } while (!flags.compare_exchange_weak(expected, expected | CONVERT_FLAG_STOP_REQUESTED));
    if (session) {
        session->Abort();
        DeleteTempFiles();
    }
    return 0;
}

bool ZDConvertController::IsStopRequested() { return (flags.load() & CONVERT_FLAG_STOP_REQUESTED) != 0; }

void ZDConvertController::DeleteTempFiles() {
    // Only the description files the export made are removed: a file of the
    // user's that bears such a name is never touched.
    if (AnsiToUtf8(exportOutputPath.c_str()).empty() || !session)
        return;
    session->DeleteDescriptionFiles();
}

bool ZDConvertController::IsExportBusy() const {
    // The worker clears the flags before its finished hook and ends after it.
    return (flags.load() & CONVERT_FLAG_CONVERTING) || worker.IsRunning();
}

void ZDConvertController::StopConvertAndWait() {
    RequestStop();
    // The controller holds no worker from here on; this one is closed when
    // the wait is over.
    ZDThread ending = std::move(worker);
    if (!ending)
        return;
    // From the hook itself: the worker touches nothing after the hook returns.
    if (!ending.IsCurrentThread()) {
        // The finished hook may send to a window of this thread: such messages
        // are handled while waiting, posted ones stay queued.
        HANDLE thread = ending.Handle();
        while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
            MSG msg;
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
    }
}

ConvertOutcome ZDConvertController::LastExportOutcome() const { return (ConvertOutcome)lastOutcome.load(); }

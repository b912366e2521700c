// The controller's export operations: one export at a time on a worker thread
// of its own, and stopping it from the UI thread.

#include "engine/ZDConvertController.h"

#include <process.h>
#include <stdio.h>

#include "core/FileUtil.h"
#include "core/TextConvert.h"
#include "core/ZDPlistHelp.h"
#include "engine/ZDConvertSession.h"

bool ZDConvertController::StartConvert() {
    if (!session || (flags.load() & CONVERT_FLAG_CONVERTING))
        return false;
    if (!FileExists(AnsiToUtf8(session->infoPlistPath.c_str()).c_str()) ||
        !FileExists(AnsiToUtf8(session->projectFolder.c_str()).c_str()))
        return false;
    ZDPlistHelp settings;
    settings.Attach(session->ExportSettings, 0);
    float width = settings.GetFloat(EXPORT_KEY_WIDTH);
    float height = settings.GetFloat(EXPORT_KEY_HEIGHT);
    if (!(width > 0) || !(height > 0))
        return false;
    settings.SetFloat(width, EXPORT_KEY_WIDTH);
    settings.SetFloat(height, EXPORT_KEY_HEIGHT);

    uint32_t expected = flags.load();
    do {
        if (expected & CONVERT_FLAG_CONVERTING)
            return false;
    } while (!flags.compare_exchange_weak(expected, expected | CONVERT_FLAG_CONVERTING));

    unsigned threadId = 0;
    HANDLE thread = (HANDLE)_beginthreadex(NULL, 0, ConvertThreadProc, this, CREATE_SUSPENDED, &threadId);
    if (!thread) {
        printf("start thread failed,errno:%d\n", (int)GetLastError());
        flags.fetch_and(~CONVERT_FLAG_CONVERTING);
        return false;
    }
    workerThread = thread;
    workerThreadId = threadId;
    ResumeThread(thread);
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
    ZDConvertSession* current = session;
    if (current) {
        ZDPlistHelp settings;
        settings.Attach(current->ExportSettings, 0);
        float width = settings.GetFloat(EXPORT_KEY_WIDTH);
        float height = settings.GetFloat(EXPORT_KEY_HEIGHT);
        if (width > 0 && height > 0) {
            current->sizeMode = SIZE_MODE_EXPORT;
            std::string xml;
            current->BuildXml(xml);
            if (!xml.empty()) {
                std::string output = AnsiToUtf8(outputPath.c_str());
                bool withMic = settings.GetBool(EXPORT_KEY_MICROPHONE) && current->microphoneTracks &&
                               CFArrayGetCount(current->microphoneTracks) > 0;
                if (withMic) {
                    std::string micXml;
                    current->BuildMicXml(micXml, NULL);
                    current->Export(xml, output, micXml);
                } else {
                    current->ExportWithoutMic(xml, output);
                }
                exported = true;
            }
        }
    }
    if (exported) {
        PostToNotifyWindow(WM_CONVERT_FINISHED, 0, 0);
        DeleteTempFiles();
    }
    // The worker fields are released before the flags are cleared, so a new
    // export that starts at once keeps its own handle.
    HANDLE self = workerThread.exchange(NULL);
    workerThreadId = 0;
    if (self)
        CloseHandle(self);
    flags = 0;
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

void ZDConvertController::DeleteTempFiles() {
    // Only the description files the export made are removed: a file of the
    // user's that bears such a name is never touched.
    if (AnsiToUtf8(outputPath.c_str()).empty() || !session)
        return;
    session->DeleteDescriptionFiles();
}

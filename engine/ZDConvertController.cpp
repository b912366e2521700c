// The controller's project handling and its link to the window.

#include "engine/ZDConvertController.h"

#include "core/FileUtil.h"
#include "core/PathUtil.h"
#include "core/TextConvert.h"
#include "core/TrackKeys.h"
#include "core/ZDDictionary.h"
#include "engine/ZDConvertSession.h"

ZDConvertController::ZDConvertController() : FrameSizeChoices(ZDDictionaryCreateMutable()) {}

// The destructor waits for a running worker before members such as session are destroyed.
ZDConvertController::~ZDConvertController() { StopConvertAndWait(); }

// These default hooks name no window, so nothing is posted, and they do nothing on finish and
// open.
HWND ZDConvertController::GetNotifyWindow() { return nullptr; }

void ZDConvertController::OnConvertFinished(void*) {}

bool ZDConvertController::OnProjectOpened(ZDConvertSession*) { return true; }

void ZDConvertController::SetOutputPath(const std::string& path) { outputPath = path; }

std::string ZDConvertController::GetOutputPath() const { return outputPath; }

ZDConvertSession* ZDConvertController::Session() const { return session.get(); }

uint32_t ZDConvertController::Flags() const { return flags.load(); }

bool ZDConvertController::PostToNotifyWindow(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = GetNotifyWindow();
    // Only a post that succeeds hands the message's lParam to the window; when this returns false,
    // the caller still owns it.
    return window && PostMessageW(window, message, wParam, lParam);
}

bool ZDConvertController::OpenProject(const char* folder, void*) {
    // The running export's worker uses the open session until it ends.
    if (IsExportBusy()) {
        return false;
    }
    // The old project is closed first, so a failed open leaves no project open.
    CloseProject();
    if (!folder) {
        return false;
    }
    std::string plistPath = PathAppendComponent(folder, INFO_PLIST_NAME);
    // The path is converted from the system code page to UTF-8 for FileExists.
    if (!FileExists(AnsiToUtf8(plistPath.c_str()).c_str())) {
        return false;
    }
    std::unique_ptr<ZDConvertSession> opened = ZDConvertSession::Create(plistPath.c_str());
    if (!opened) {
        return false;
    }
    opened->SetSizeMode(SIZE_MODE_OPENED);
    // A project without audio and video has nothing to export.
    std::string xml;
    // The description is built on the new session before it replaces the kept one; if it is
    // rejected, the new session is deleted when opened goes out of scope.
    opened->BuildXml(xml);
    if (xml.empty()) {
        return false;
    }
    session = std::move(opened);
    session->SetDelegate(this);
    OnProjectOpened(session.get());
    return true;
}

void ZDConvertController::CloseProject() {
    if (IsExportBusy()) {
        return;
    }
    // The choices listed for the old project are dropped with it, so FrameSizeOfChoice then gives
    // {0, 0} for them.
    ZDDictionaryRemoveAll(FrameSizeChoices);
    session.reset();  // forgotten first, then deleted
}

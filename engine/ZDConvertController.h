// The engine's face towards the window: opens and closes a project, offers
// frame sizes and output names, runs one export at a time on a worker thread
// and reports to the window that GetNotifyWindow names by posting messages.
#pragma once

#include <windows.h>
#include <stdint.h>

#include <atomic>
#include <deque>
#include <memory>
#include <string>

#include <CoreFoundation/CoreFoundation.h>

#include "core/CFRef.h"
#include "core/ZDGeometry.h"
#include "engine/ConvertSessionEvents.h"
#include "engine/ExportResult.h"
#include "services/ZDThread.h"

class ZDConvertSession;
class myenc2_cb;

// Engine-to-window messages, posted (never sent) to GetNotifyWindow.
#define WM_CONVERT_STATUS (WM_USER + 0x259)    // lParam: wchar_t[] from new[]; the receiver delete[]s it
#define WM_CONVERT_PROGRESS (WM_USER + 0x25A)  // lParam: percent
#define WM_CONVERT_PREVIEW (WM_USER + 0x25B)   // lParam: HBITMAP of 32 bpp; the receiver takes it over
#define WM_CONVERT_STOP (WM_USER + 0x25C)      // handled as the Stop command
#define WM_CONVERT_FINISHED (WM_USER + 0x25D)  // once per export, from the worker thread

// Export flags.
#define CONVERT_FLAG_CONVERTING 0x1u
#define CONVERT_FLAG_STOP_REQUESTED 0x20u

// How the last export ended, as LastExportOutcome tells it.
enum ConvertOutcome {
    CONVERT_OUTCOME_NONE,       // no export has ended yet
    CONVERT_OUTCOME_SUCCEEDED,  // the movie was written
    CONVERT_OUTCOME_FAILED,     // the export failed without a stop
    CONVERT_OUTCOME_STOPPED,    // a stop was requested during the export
};

class ZDConvertController : public ConvertSessionEvents {
public:
    ZDConvertController();
    // Requests a stop of a running export and waits for its worker
    // (StopConvertAndWait), so the worker never uses a destroyed controller.
    virtual ~ZDConvertController();

    ZDConvertController(const ZDConvertController&) = delete;
    ZDConvertController& operator=(const ZDConvertController&) = delete;

    // The window that receives the messages; nullptr: nothing is posted.
    virtual HWND GetNotifyWindow();
    // Called on the worker thread at the end of each export, with the controller
    // as context; LastExportOutcome already tells how it ended.
    virtual void OnConvertFinished(void* context);
    // Called by OpenProject with the newly kept session.
    virtual bool OnProjectOpened(ZDConvertSession* opened);

    // Projects. folder is in the system code page; unused is not read. Both
    // refuse while IsExportBusy: the worker and its hook use the open session.
    bool OpenProject(const char* folder, void* unused);
    void CloseProject();

    // Frame-size choices and output names (system code page).
    bool ListVideoSizes(ZDConvertSession* project, std::deque<std::string>& list);
    std::string DefaultOutputName();
    // Corrects folder and name in place and gives the full output path.
    std::string MakeOutputPath(std::string& folder, std::string& name);
    // "Audio format=..." of the project's first audio track.
    // kept: no caller in this program
    bool DescribeAudio(ZDConvertSession* project, std::string& text);

    // The movie to write (system code page), set by the window before each start.
    // An export works on the path it was started with.
    void SetOutputPath(const std::string& path);
    std::string GetOutputPath() const;

    // Exports. StartConvert copies the output path for the worker and hands
    // the session a copy of its ExportSettings for the export; it refuses
    // while IsExportBusy.
    bool StartConvert();
    // Asks a running export to stop (RequestStop) and returns at once; the
    // worker still ends as after a normal run. Nothing without an export.
    // Always true.
    bool StopConvert();
    int RequestStop();
    unsigned ConvertThread(void* context);
    void DeleteTempFiles();
    // StopConvert, then waits until the worker has ended; handles messages
    // sent to this thread's windows meanwhile (the finished hook may send to
    // them). A class whose hook uses its own members calls it in its destructor.
    void StopConvertAndWait();
    // True from StartConvert until the worker has ended: while
    // CONVERT_FLAG_CONVERTING is set, and after the worker has cleared the
    // flags until it has returned from the finished hook. The one place that
    // tells the export's state from the flags and the worker; the controller's
    // refusals and the window's held commands all read it. UI thread only.
    bool IsExportBusy() const;

    // How the last export that ran ended, or CONVERT_OUTCOME_NONE; set before
    // WM_CONVERT_FINISHED and the hook.
    ConvertOutcome LastExportOutcome() const;

    // Encoder events, on the encoder library's callback thread; each returns 0.
    int OnEncoderInit(myenc2_cb* callback) override;
    int OnEncoderOpen(myenc2_cb* callback) override;
    int OnEncoderBegin(myenc2_cb* callback) override;
    int OnEncoderEnd(myenc2_cb* callback) override;
    int OnEncoderProgress(int64_t percent, uint64_t timeUs, uint64_t bytes, int64_t frames) override;
    int OnEncoderVideoPicture(uint32_t bitsPerPixel, uint32_t pictureNumber, uint32_t timeMs, int32_t width,
                              int32_t height, const uint8_t* pixels, uint32_t length) override;
    bool IsStopRequested() override;

    // PostMessageW to GetNotifyWindow; false when there is no window or the post fails.
    bool PostToNotifyWindow(UINT message, WPARAM wParam, LPARAM lParam);

    // The open project, or nullptr; it stays the controller's.
    ZDConvertSession* Session() const;
    // The size of a frame-size choice that ListVideoSizes listed (UTF-8);
    // {0, 0} for a text it did not list.
    ZDSize FrameSizeOfChoice(const std::string& choice) const;
    // CONVERT_FLAG_* as they stand now.
    uint32_t Flags() const;

private:
    friend struct ZDConvertControllerTestAccess;

    // The UI thread owns session, FrameSizeChoices and outputPath; it changes
    // none of them while IsExportBusy (OpenProject and CloseProject refuse
    // then).
    //
    // The export's state is flags and worker together; only IsExportBusy
    // reads the two as one. flags is shared with the worker and the encoder's
    // callback threads; its atomic operations are its one lock: the UI thread
    // sets bits, the worker clears them all.
    std::atomic<uint32_t> flags{0};                  // CONVERT_FLAG_*
    std::unique_ptr<ZDConvertSession> session;       // the open project
    CFRef<CFMutableDictionaryRef> FrameSizeChoices;  // choice text -> size text
    // The last started worker, with its id. Owned by the thread that starts
    // exports, which alone uses it (StartConvert, IsExportBusy, and through it
    // OpenProject and CloseProject, StopConvertAndWait), so it needs no lock;
    // the worker uses it only when its finished hook ends the controller,
    // which no other thread may use then.
    ZDThread worker;
    std::string outputPath;  // system code page
    // The output path the running export was started with: written by
    // StartConvert before its worker exists, then only read until it ends.
    std::string exportOutputPath;
    std::atomic<int> lastResult{EXPORT_RESULT_NONE};
    std::atomic<int> lastOutcome{CONVERT_OUTCOME_NONE};
    // The output path the status texts name: the running export's, else outputPath.
    const std::string& StatusOutputPath() const;
    // Posts a copy of the text as WM_CONVERT_STATUS; nothing without a window.
    void PostStatusText(const std::wstring& text);
};

// Worker thread entry: runs ConvertThread on the controller given as argument.
unsigned __stdcall ConvertThreadProc(void* argument);

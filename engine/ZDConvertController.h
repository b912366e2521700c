// The engine's face towards the window: opens and closes a project, offers
// frame sizes and output names, runs one export at a time on a worker thread
// and reports to the window that GetNotifyWindow names by posting messages.
#pragma once

#include <windows.h>
#include <stdint.h>

#include <atomic>
#include <deque>
#include <string>

#include <CoreFoundation/CoreFoundation.h>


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

class ZDConvertController {
public:
    ZDConvertController();
    virtual ~ZDConvertController();

    ZDConvertController(const ZDConvertController&) = delete;
    ZDConvertController& operator=(const ZDConvertController&) = delete;

    // The window that receives the messages; NULL: nothing is posted.
    virtual HWND GetNotifyWindow();
    // Called on the worker thread at the end of each export, with the controller as context.
    virtual void OnConvertFinished(void* context);
    // Called by OpenProject with the newly kept session.
    virtual bool OnProjectOpened(ZDConvertSession* session);

    // Projects. folder is in the system code page; unused is not read.
    bool OpenProject(const char* folder, void* unused);
    void CloseProject();

    // Frame-size choices and output names (system code page).
    bool ListVideoSizes(ZDConvertSession* session, std::deque<std::string>& list);
    std::string DefaultOutputName();
    // Corrects folder and name in place and gives the full output path.
    std::string MakeOutputPath(std::string& folder, std::string& name);
    bool DescribeAudio(ZDConvertSession* session, std::string& text);

    // Exports.
    bool StartConvert();
    bool StopConvert();
    int RequestStop();
    unsigned ConvertThread(void* context);
    void DeleteTempFiles();

    // Encoder events, on the encoder library's callback thread; each returns 0.
    int OnEncoderInit(myenc2_cb* callback);
    int OnEncoderOpen(myenc2_cb* callback);
    int OnEncoderBegin(myenc2_cb* callback);
    int OnEncoderEnd(myenc2_cb* callback);
    int OnEncoderProgress(int64_t percent, uint64_t timeUs, uint64_t bytes, int64_t frames);
    int OnEncoderVideoPicture(uint32_t word8, uint32_t word24, uint32_t word28, int32_t width, int32_t height,
                              const uint8_t* pixels, uint32_t length);

    // PostMessageW to GetNotifyWindow; false when there is no window or the post fails.
    bool PostToNotifyWindow(UINT message, WPARAM wParam, LPARAM lParam);

    // Fields.
    std::atomic<uint32_t> flags{0};               // CONVERT_FLAG_*
    ZDConvertSession* session = NULL;             // the open project, owned
    CFMutableDictionaryRef FrameSizeChoices = NULL;  // choice text -> size text, owned
    std::atomic<HANDLE> workerThread{NULL};
    std::atomic<uint32_t> workerThreadId{0};
    std::string outputPath;                       // system code page
};

// Worker thread entry: runs ConvertThread on the controller given as argument.
unsigned __stdcall ConvertThreadProc(void* argument);

// Test helpers for the controller's messages: a message-only window on a
// thread of its own that records what the engine posts to it, and a
// controller that names that window and counts its finished hook.
#pragma once

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/ZDConvertController.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/TestProject.h"
#include "tests/support/ZDConvertControllerTestAccess.h"

struct RecordedPreview {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    std::vector<uint8_t> firstPixel;  // 4 bytes as stored in the bitmap
};

class NotifyWindowRecorder {
public:
    NotifyWindowRecorder() {
        thread = std::thread([this] { Run(); });
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return ready; });
    }
    ~NotifyWindowRecorder() {
        if (window)
            PostMessageW(window, WM_CLOSE, 0, 0);
        thread.join();
    }
    NotifyWindowRecorder(const NotifyWindowRecorder&) = delete;
    NotifyWindowRecorder& operator=(const NotifyWindowRecorder&) = delete;

    HWND Window() const { return window; }

    // Waits until pred() holds (checked under the recorder's lock).
    template <class Pred>
    bool WaitFor(Pred pred, int timeoutMs) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), pred);
    }
    // Waits until every message posted before this call has been handled.
    void Drain() {
        int marker = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            marker = ++markersSent;
        }
        PostMessageW(window, WM_APP + 1, 0, (LPARAM)marker);
        WaitFor([&] { return markersSeen >= marker; }, 10000);
    }

    std::vector<std::wstring> Statuses() {
        std::lock_guard<std::mutex> lock(mutex);
        return statuses;
    }
    std::vector<long long> Progress() {
        std::lock_guard<std::mutex> lock(mutex);
        return progress;
    }
    std::vector<RecordedPreview> Previews() {
        std::lock_guard<std::mutex> lock(mutex);
        return previews;
    }
    int Finished() {
        std::lock_guard<std::mutex> lock(mutex);
        return finished;
    }
    // Every message kind in arrival order: 'S'tatus, 'P'rogress, p'R'eview, 'F'inished.
    std::string Order() {
        std::lock_guard<std::mutex> lock(mutex);
        return order;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::wstring> statuses;
    std::vector<long long> progress;
    std::vector<RecordedPreview> previews;
    std::string order;
    int finished = 0;
    int markersSent = 0;
    int markersSeen = 0;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            CREATESTRUCTW* create = (CREATESTRUCTW*)lParam;
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, (LONG_PTR)create->lpCreateParams);
        }
        NotifyWindowRecorder* self = (NotifyWindowRecorder*)GetWindowLongPtrW(hwnd, GWLP_USERDATA);
        if (self && self->Handle(hwnd, message, wParam, lParam))
            return 0;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    bool Handle(HWND hwnd, UINT message, WPARAM, LPARAM lParam) {
        // DestroyWindow sends WM_DESTROY at once: both are handled unlocked.
        if (message == WM_CLOSE) {
            DestroyWindow(hwnd);
            return true;
        }
        if (message == WM_DESTROY) {
            PostQuitMessage(0);
            return true;
        }
        std::lock_guard<std::mutex> lock(mutex);
        switch (message) {
        case WM_CONVERT_STATUS: {
            wchar_t* text = (wchar_t*)lParam;
            statuses.push_back(text ? std::wstring(text) : std::wstring());
            delete[] text;
            order += 'S';
            break;
        }
        case WM_CONVERT_PROGRESS:
            progress.push_back((long long)lParam);
            order += 'P';
            break;
        case WM_CONVERT_PREVIEW: {
            HBITMAP bitmap = (HBITMAP)lParam;
            RecordedPreview preview;
            BITMAP info = {};
            if (bitmap && GetObjectW(bitmap, sizeof info, &info)) {
                preview.width = info.bmWidth;
                preview.height = info.bmHeight;
                preview.bitsPerPixel = info.bmBitsPixel;
                std::vector<uint8_t> bits((size_t)info.bmWidthBytes * info.bmHeight);
                if (!bits.empty() && GetBitmapBits(bitmap, (LONG)bits.size(), bits.data()) > 0)
                    preview.firstPixel.assign(bits.begin(), bits.begin() + 4);
            }
            if (bitmap)
                DeleteObject(bitmap);
            previews.push_back(preview);
            order += 'R';
            break;
        }
        case WM_CONVERT_FINISHED:
            finished++;
            order += 'F';
            break;
        case WM_APP + 1: markersSeen = (int)lParam; break;
        default: return false;
        }
        changed.notify_all();
        return true;
    }

    void Run() {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"LumoNotifyWindowRecorder";
        RegisterClassExW(&wc);  // a second registration fails harmlessly
        HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, this);
        {
            std::lock_guard<std::mutex> lock(mutex);
            window = hwnd;
            ready = true;
        }
        changed.notify_all();
        MSG msg;
        while (hwnd && GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // Payloads still queued belong to the receiver: free them.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_CONVERT_STATUS)
                delete[](wchar_t*) msg.lParam;
            else if (msg.message == WM_CONVERT_PREVIEW && msg.lParam)
                DeleteObject((HBITMAP)msg.lParam);
        }
    }

    std::thread thread;
    HWND window = nullptr;
    bool ready = false;
};

// A controller that reports to the recorder's window and counts its hook.
class TestController : public ZDConvertController {
public:
    explicit TestController(NotifyWindowRecorder* r) : recorder(r) {}
    // The hook uses this class's members: the worker must end first.
    ~TestController() override { StopConvertAndWait(); }
    HWND GetNotifyWindow() override { return recorder ? recorder->Window() : nullptr; }
    void OnConvertFinished(void* context) override {
        std::lock_guard<std::mutex> lock(hookMutex);
        hookOutcome = LastExportOutcome();
        hookResult = ZDConvertControllerTestAccess::LastExportResult(*this);
        hookCount++;
        hookThread = GetCurrentThreadId();
        hookContext = context;
        hookChanged.notify_all();
    }
    bool WaitForHook(int count, int timeoutMs) {
        std::unique_lock<std::mutex> lock(hookMutex);
        return hookChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return hookCount >= count; });
    }
    // Waits for the hook's count-th call, the end of the worker and the
    // messages it posted; false when the export does not end in time.
    bool WaitForTheEnd(int count, int timeoutMs) {
        if (!WaitForHook(count, timeoutMs) || !WaitForIdle(timeoutMs))
            return false;
        if (recorder)
            recorder->Drain();
        return true;
    }
    // Starts an export and waits for its end as WaitForTheEnd; false when it
    // does not start or end in time.
    bool ExportToTheEnd(int timeoutMs) {
        int hooks = 0;
        {
            std::lock_guard<std::mutex> lock(hookMutex);
            hooks = hookCount;
        }
        return StartConvert() && WaitForTheEnd(hooks + 1, timeoutMs);
    }
    // The last export wrote its movie.
    bool LastExportSucceeded() const { return LastExportOutcome() == CONVERT_OUTCOME_SUCCEEDED; }
    // Waits until the worker has let go of the controller.
    bool WaitForIdle(int timeoutMs) {
        return testwait::WaitUntil([&] { return Flags() == 0 && !IsExportBusy(); }, DWORD(timeoutMs));
    }

    NotifyWindowRecorder* recorder;
    std::mutex hookMutex;
    std::condition_variable hookChanged;
    int hookCount = 0;
    ConvertOutcome hookOutcome = CONVERT_OUTCOME_NONE;  // as the hook read them
    int hookResult = EXPORT_RESULT_NONE;
    DWORD hookThread = 0;
    void* hookContext = nullptr;
};

// The controller's encoder event handlers. They run on whichever thread the
// encoder library calls back on, so they only post to the window.

#include "engine/ZDConvertController.h"

#include <stdlib.h>
#include <string.h>

#include "engine/BitmapHelpers.h"
#include "engine/ConvertStatusText.h"
#include "engine/ZDConvertSession.h"
#include "winui/ScopedGdi.h"

namespace {

// Pause, in milliseconds, that the init and begin handlers hold the encoder library's calling
// thread; it is taken even when there is no window.
const DWORD kEventPauseMs = 500;

// Takes the bitmap: the window receives it, or it is deleted when the post fails.
void PostBitmap(HWND window, HBITMAP made) {
    // The guard owns the handle from here, so a null bitmap is never posted and a failed post
    // leaves the destructor to delete it.
    ScopedGdiObject<HBITMAP> bitmap(made);
    if (bitmap && PostMessageW(window, WM_CONVERT_PREVIEW, 0, (LPARAM)bitmap.Get()))
        bitmap.Release();  // posted: the window's now
}

}  // namespace

void ZDConvertController::PostStatusText(const std::wstring& text) {
    HWND window = GetNotifyWindow();
    if (!window)
        return;
    // The zero-filled array is one longer than the text, so the payload is always terminated;
    // empty text posts a lone L'\0'. The window owns the array once the post succeeds and must
    // free it with delete[].
    wchar_t* payload = new wchar_t[text.size() + 1]();
    if (!text.empty())
        memcpy(payload, text.data(), text.size() * sizeof(wchar_t));
    if (!PostMessageW(window, WM_CONVERT_STATUS, 0, (LPARAM)payload))
        delete[] payload;
}

const std::string& ZDConvertController::StatusOutputPath() const {
    // While an export runs, the status names the path copied when it started, so a path the window
    // changes mid-export is not what it shows.
    return (flags.load() & CONVERT_FLAG_CONVERTING) ? exportOutputPath : outputPath;
}

int ZDConvertController::OnEncoderInit(myenc2_cb*) {
    if (GetNotifyWindow())
        PostStatusText(MakeInitStatusText(StatusOutputPath()));
    Sleep(kEventPauseMs);
    return 0;
}

int ZDConvertController::OnEncoderOpen(myenc2_cb*) { return 0; }

int ZDConvertController::OnEncoderBegin(myenc2_cb*) {
    if (HWND window = GetNotifyWindow()) {
        PostStatusText(MakeBeginStatusText(StatusOutputPath()));
        // Progress 0 puts the window's progress back to the start before any progress event
        // arrives.
        PostMessageW(window, WM_CONVERT_PROGRESS, 0, 0);
    }
    Sleep(kEventPauseMs);
    return 0;
}

int ZDConvertController::OnEncoderProgress(int64_t percent, uint64_t timeUs, uint64_t bytes, int64_t frames) {
    HWND window = GetNotifyWindow();
    if (!window)
        return 0;
    PostStatusText(MakeProgressStatusText(percent, timeUs, bytes, frames));
    // Values above 100 are shown as 100 (e.g. 104 becomes 100); lower values pass through
    // unchanged.
    int64_t shown = percent >= 100 ? 100 : percent;
    PostMessageW(window, WM_CONVERT_PROGRESS, 0, (LPARAM)shown);
    return 0;
}

int ZDConvertController::OnEncoderEnd(myenc2_cb*) {
    HWND window = GetNotifyWindow();
    if (!window)
        return 0;
    PostStatusText(MakeEndStatusText(StatusOutputPath()));
    // Preview of the first video track, handed to PostBitmap, which owns it from then on.
    if (session)
        PostBitmap(window, session->PreviewBitmap(0));
    PostMessageW(window, WM_CONVERT_PROGRESS, 0, 100);
    return 0;
}

int ZDConvertController::OnEncoderVideoPicture(uint32_t, uint32_t, uint32_t, int32_t width, int32_t height,
                                               const uint8_t* pixels, uint32_t length) {
    if (!pixels || width <= 0 || height <= 0)
        return 0;
    // Four bytes per pixel, computed in 64 bits so the product cannot overflow: 1920x1080 needs
    // 8294400 bytes, and a shorter buffer drops the frame.
    uint64_t needed = (uint64_t)width * 4 * (uint64_t)height;
    if ((uint64_t)length < needed)
        return 0;
    // The library's pixels are const, so the channel swap works on a private copy of all length
    // bytes.
    uint8_t* buffer = (uint8_t*)malloc(length);
    if (!buffer)
        return 0;
    memcpy(buffer, pixels, length);
    // The library's pixels have red in the lowest byte, the bitmap wants blue there.
    uint8_t* p = buffer;
    // Only bytes 0 and 2 of each pixel trade places; bytes 1 and 3 stay as they are.
    for (uint64_t i = 0; i < (uint64_t)width * (uint64_t)height; i++, p += 4) {
        uint8_t red = p[0];
        p[0] = p[2];
        p[2] = red;
    }
    if (HWND window = GetNotifyWindow())
        PostBitmap(window, CreateBitmapFromBits(width, height, 32, buffer));
    free(buffer);
    return 0;
}

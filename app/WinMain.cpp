// The program's entry: initialises the libraries, starts the UI thread for the
// command line, runs the thread manager's loop until the UI side ends, and
// tears down once the UI thread has finished.

#include <windows.h>
#include <commctrl.h>
#include <gdiplus.h>
#include <objbase.h>

#include "app/ZDConvertThreadManager.h"
#include "engine/EncoderLibrary.h"
#include "services/Localization.h"
#include "services/ZDMyTimer.h"
#include "services/ZDSettings.h"
#include "winui/CAppModule.h"

// The window message the timer service posts to windows that own timers,
// registered at start-up with the other process-wide objects.
static const UINT g_timerMessage = ZDMyTimer::TimerMessage();

// How long the teardown waits for the UI thread to end.
#define UI_THREAD_END_WAIT_MS 30000

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int showCommand) {
    EnsureEncoderInit();
    SetLanguage(ZDSettings::Shared()->LanguageId());

    CoInitialize(nullptr);
    DefWindowProcW(nullptr, 0, 0, 0);

    ULONG_PTR gdiplusToken = 0;
    Gdiplus::GdiplusStartupInput gdiplusInput;
    Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplusInput, nullptr);

    INITCOMMONCONTROLSEX controls = {sizeof controls, 0x377C};
    InitCommonControlsEx(&controls);
    HMODULE richEdit = LoadLibraryW(L"RICHED20.DLL");
    _Module.Init(nullptr, instance);

    // Without a UI thread nothing would ever end the manager's loop.
    int result = 1;
    if (commandLine && g_ThreadManager.AddThread(commandLine, showCommand) != 0) {
        result = g_ThreadManager.Run();
        g_ThreadManager.WaitForThreads(UI_THREAD_END_WAIT_MS);
    }

    Gdiplus::GdiplusShutdown(gdiplusToken);
    if (richEdit)
        FreeLibrary(richEdit);
    _Module.Term();
    CoUninitialize();
    return result;
}

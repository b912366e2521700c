// The program's shell without a window: the path a command line names, the
// output name taken from the file-name field, the thread manager's loop and
// the exit thread's post.

#include <gtest/gtest.h>

#include <objbase.h>

#include <atomic>
#include <thread>

#include "app/CommandLinePath.h"
#include "app/ExitThread.h"
#include "app/OutputFileName.h"
#include "app/ZDConvertThreadManager.h"
#include "app/tests/ZDConvertThreadManagerTestAccess.h"
#include "services/ZDThread.h"

using Access = ZDConvertThreadManagerTestAccess;

TEST(CommandLinePath, TakesOneQuotedPathAsThePathInside) {
    struct Case {
        const wchar_t* commandLine;
        const wchar_t* path;
    };
    const Case cases[] = {
        {nullptr, L""},
        {L"", L""},
        {L"   ", L""},
        {L"C:\\Rec 1\\Info.plist", L"C:\\Rec 1\\Info.plist"},
        {L"\"C:\\Rec 1\\Info.plist\"", L"C:\\Rec 1\\Info.plist"},
        {L"  \"C:\\Rec 1\" ", L"C:\\Rec 1"},
        {L"\"C:\\a\" \"C:\\b\"", L"\"C:\\a\" \"C:\\b\""},  // two quoted texts are not one path
        {L"\"", L"\""},
        {L"\"\"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProjectPathFromCommandLine(c.commandLine), c.path) << (c.commandLine ? "text" : "null");
}

TEST(OutputFileName, RefusedCharactersBecomeUnderscores) {
    struct Case {
        const wchar_t* field;
        const char* name;
    };
    const Case cases[] = {
        {L"movie", "movie"},
        {L"..\\..\\Windows\\movie", ".._.._Windows_movie"},
        {L"C:movie", "C_movie"},
        {L"movie.mp4:stream", "movie.mp4_stream"},
        {L"a/b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h"},
        {L"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SafeOutputFileName(c.field), c.name);
    // A character the system code page cannot hold becomes '?' in the
    // conversion, and then '_'.
    std::string name = SafeOutputFileName(L"\x4E2D.mp4");
    EXPECT_EQ(name.find_first_of("\\/:*?\"<>|"), std::string::npos) << name;
}

namespace {

// Runs a manager's loop on a thread of its own.
struct ManagerLoop {
    ZDConvertThreadManager manager;
    int result = -1;
    std::thread thread{[this] { result = manager.Run(); }};
    DWORD WaitForId() {
        while (manager.ManagerThreadId() == 0)
            Sleep(5);
        return manager.ManagerThreadId();
    }
};

}  // namespace

TEST(ZDConvertThreadManager, OnlyTheExitMessageEndsTheLoop) {
    ManagerLoop loop;
    DWORD id = loop.WaitForId();
    // WM_QUIT only beeps; the next message still reaches the loop.
    ASSERT_TRUE(PostThreadMessageW(id, WM_QUIT, 0, 0));
    ASSERT_TRUE(PostThreadMessageW(id, WM_USER + 1, 0, 0));
    Sleep(200);
    EXPECT_EQ(loop.manager.ManagerThreadId(), id);
    ASSERT_TRUE(PostThreadMessageW(id, WM_THREADMANAGER_EXIT, 0, 0));
    loop.thread.join();
    EXPECT_EQ(loop.result, 0);
    EXPECT_EQ(loop.manager.ManagerThreadId(), 0u);
}

TEST(ZDConvertThreadManager, RemoveThreadIgnoresUnknownHandles) {
    ZDConvertThreadManager manager;
    manager.RemoveThread(nullptr);
    manager.RemoveThread(GetCurrentThread());
    EXPECT_EQ(Access::ThreadCount(manager), 0);
    EXPECT_EQ(Access::FindThread(manager, GetCurrentThreadId()), (HANDLE) nullptr);
    EXPECT_TRUE(manager.WaitForThreads(0));
}

TEST(ExitThread, PostsTheExitToTheRunningManager) {
    // Nothing is posted while no manager loop runs.
    ASSERT_EQ(g_ThreadManager.ManagerThreadId(), 0u);
    PostThreadManagerExit();

    int result = -1;
    std::thread main([&] { result = g_ThreadManager.Run(); });
    while (g_ThreadManager.ManagerThreadId() == 0)
        Sleep(5);
    StartExitThread(nullptr);
    main.join();  // ended by the exit thread's message
    EXPECT_EQ(result, 0);
    EXPECT_EQ(g_ThreadManager.ManagerThreadId(), 0u);
}

namespace {

// The UI thread's visible main window, found by its thread; null on the watchdog.
HWND WaitForUiWindow(DWORD threadId) {
    HWND window = nullptr;
    for (int i = 0; i < 3000 && !window; i++) {
        EnumThreadWindows(
            threadId,
            [](HWND w, LPARAM found) -> BOOL {
                wchar_t name[64] = {};
                GetClassNameW(w, name, 63);
                if (wcscmp(name, L"BaseWindow") != 0 || !IsWindowVisible(w))
                    return TRUE;
                *(HWND*)found = w;
                return FALSE;
            },
            (LPARAM)&window);
        if (!window)
            Sleep(10);
    }
    return window;
}

// The COM apartment of the UI thread when it creates its main window: an
// APTTYPE, -1 without COM, -2 until then. Written by that thread, read by the test.
std::atomic<int> g_apartment{-2};

LRESULT CALLBACK NoteApartment(int code, WPARAM wParam, LPARAM lParam) {
    wchar_t name[64] = {};
    if (code == HCBT_CREATEWND && GetClassNameW((HWND)wParam, name, 63) && wcscmp(name, L"BaseWindow") == 0) {
        APTTYPE type;
        APTTYPEQUALIFIER qualifier;
        g_apartment = SUCCEEDED(CoGetApartmentType(&type, &qualifier)) ? int(type) : -1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

TEST(ZDConvertThreadManager, AUiThreadIsASingleThreadedApartmentFromItsStart) {
    // The folder dialog and the shell need it on the thread that runs them.
    // The thread is started here, so that it is watched from its first step.
    ZDConvertThreadManager manager;
    UiThreadParam* start = new UiThreadParam{nullptr, SW_SHOWNORMAL, &manager};
    ZDThread ui;
    ASSERT_TRUE(ui.CreateSuspended(ZDConvertThreadManager::UiThreadProc, start));
    HANDLE thread = ui.Handle();
    DWORD id = ui.Id();
    g_apartment = -2;
    HHOOK hook = SetWindowsHookExW(WH_CBT, NoteApartment, nullptr, id);
    EXPECT_TRUE(hook);
    ResumeThread(thread);
    HWND window = WaitForUiWindow(id);
    if (hook)
        UnhookWindowsHookEx(hook);
    EXPECT_TRUE(g_apartment == APTTYPE_STA || g_apartment == APTTYPE_MAINSTA) << g_apartment;
    if (window)
        PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
}

TEST(ZDConvertThreadManager, AUiThreadRemovesItselfWhenItsWindowCloses) {
    ZDConvertThreadManager manager;
    DWORD id = manager.AddThread(L"", 0);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(Access::ThreadCount(manager), 1);
    HANDLE thread = OpenThread(SYNCHRONIZE | THREAD_QUERY_LIMITED_INFORMATION, FALSE, id);
    ASSERT_TRUE(thread);
    // The UI thread's window, found by its thread.
    HWND window = WaitForUiWindow(id);
    ASSERT_TRUE(window);
    PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 0u);  // the wParam of the window's WM_QUIT
    CloseHandle(thread);
    // The thread is gone from the list; the wait at the end finds it ended.
    EXPECT_EQ(Access::ThreadCount(manager), 0);
    EXPECT_EQ(Access::FindThread(manager, id), (HANDLE) nullptr);
    EXPECT_TRUE(manager.WaitForThreads(60000));
}

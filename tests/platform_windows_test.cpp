// The Windows platform under wine: the registry, GDI+, a real window, and a
// program that crashes.
#include <gtest/gtest.h>
#include <windows.h>
#include <gdiplus.h>
#include <string>

#include "tests/support/StartSwitch.h"

namespace {

#define FAULT_SWITCH L"--fault"

// An address no page is mapped at, and an exception code of a program's own.
volatile INT_PTR g_unmappedAddress = 0x10;
const DWORD kOwnException = 0xE0004C55;

// Started again with FAULT_SWITCH, the program faults as its argument says,
// with nothing to handle the fault.
struct FaultingChild {
    FaultingChild() {
        std::wstring fault;
        if (!startswitch::StartedWith(FAULT_SWITCH, &fault))
            return;
        if (fault == L"access-violation")
            *(volatile int*)g_unmappedAddress = 1;
        else if (fault == L"own-exception")
            RaiseException(kOwnException, EXCEPTION_NONCONTINUABLE, 0, nullptr);
        ExitProcess(0);
    }
} g_faultingChild;

}  // namespace

TEST(PlatformWindows, RegistryValueCreatedReadAndDeleted) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Lumovane", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    const wchar_t value[] = L"C:\\Projects";
    ASSERT_EQ(RegSetValueExW(key, L"PlatformTest", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof(value)),
              ERROR_SUCCESS);
    wchar_t back[64] = {};
    DWORD size = sizeof(back), type = 0;
    ASSERT_EQ(RegQueryValueExW(key, L"PlatformTest", nullptr, &type, reinterpret_cast<BYTE*>(back), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_STREQ(back, value);
    EXPECT_EQ(RegDeleteValueW(key, L"PlatformTest"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(key, L"PlatformTest", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST(PlatformWindows, GdiplusStartsDrawsAndShutsDown) {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
    {
        Gdiplus::Bitmap bmp(8, 8, PixelFormat32bppARGB);
        ASSERT_EQ(bmp.GetLastStatus(), Gdiplus::Ok);
        ASSERT_EQ(bmp.SetPixel(3, 4, Gdiplus::Color(255, 10, 20, 30)), Gdiplus::Ok);
        Gdiplus::Color c;
        ASSERT_EQ(bmp.GetPixel(3, 4, &c), Gdiplus::Ok);
        EXPECT_EQ(c.GetR(), 10);
        EXPECT_EQ(c.GetB(), 30);
    }
    Gdiplus::GdiplusShutdown(token);
}

TEST(PlatformWindows, WindowHasTheClientSizeItWasMadeFor) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"LumovanePlatformTest";
    ASSERT_NE(RegisterClassW(&wc), 0);
    RECT r = {0, 0, 820, 432};
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    ASSERT_TRUE(AdjustWindowRect(&r, style, FALSE));
    HWND hwnd = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"Platform", style, 0, 0, r.right - r.left,
                                r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(hwnd, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    RECT client = {};
    ASSERT_TRUE(GetClientRect(hwnd, &client));
    EXPECT_EQ(client.right - client.left, 820);
    EXPECT_EQ(client.bottom - client.top, 432);
    DestroyWindow(hwnd);
    UnregisterClassW(wc.lpszClassName, wc.hInstance);
}

// A program that crashes ends at once with its exception code: no crash
// debugger is started, so nothing waits on the display (a test that crashes
// fails then, instead of running into its timeout).
TEST(PlatformWindows, AProgramThatCrashesEndsWithItsExceptionCode) {
    const struct {
        const wchar_t* fault;
        DWORD code;
    } cases[] = {
        {L"access-violation", EXCEPTION_ACCESS_VIOLATION},
        {L"own-exception", kOwnException},
    };
    wchar_t self[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    for (const auto& c : cases) {
        std::wstring command = L"\"" + std::wstring(self) + L"\" " FAULT_SWITCH L" " + c.fault;
        STARTUPINFOW si = {};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi = {};
        ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
        // A watchdog only: the child ends in well under a second unless a
        // debugger holds it.
        const bool ended = WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0;
        if (!ended)
            TerminateProcess(pi.hProcess, 1);
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        EXPECT_TRUE(ended) << "a crash debugger holds the crashed program";
        EXPECT_EQ(code, c.code) << std::hex << code;
    }
}

// The Windows platform under wine: the registry, GDI+, and a real window.
#include <gtest/gtest.h>
#include <windows.h>
#include <gdiplus.h>
#include <string>

TEST(PlatformWindows, RegistryValueCreatedReadAndDeleted) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Lumovane", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    const wchar_t value[] = L"C:\\Projects";
    ASSERT_EQ(RegSetValueExW(key, L"PlatformTest", 0, REG_SZ, reinterpret_cast<const BYTE *>(value), sizeof(value)),
              ERROR_SUCCESS);
    wchar_t back[64] = {};
    DWORD size = sizeof(back), type = 0;
    ASSERT_EQ(RegQueryValueExW(key, L"PlatformTest", nullptr, &type, reinterpret_cast<BYTE *>(back), &size),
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

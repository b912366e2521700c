// The resource script: the three icons and the About dialog as the windows use them.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "app/resource.h"

namespace {

// Each icon must load by id. LoadIconW gives shared handles that are not destroyed, but the 16 x
// 16 small icon comes from LoadImageW without LR_SHARED, so that handle belongs to the test and is
// freed with DestroyIcon.
TEST(Resources, IconsLoad) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    for (int id : {IDI_ABOUT_ICON, IDI_FRAME_LARGE, IDI_FRAME_SMALL})
        EXPECT_NE(LoadIconW(instance, MAKEINTRESOURCEW(id)), nullptr) << id;
    HICON small = HICON(LoadImageW(instance, MAKEINTRESOURCEW(IDI_FRAME_SMALL), IMAGE_ICON, 16, 16, 0));
    EXPECT_NE(small, nullptr);
    if (small)
        DestroyIcon(small);
}

TEST(Resources, AboutDialogHasItsControls) {
    // The dialog procedure returns FALSE for every message, so the dialog shows only what its
    // template builds.
    HWND dlg = CreateDialogParamW(
        GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ABOUTBOX), nullptr,
        [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    ASSERT_NE(dlg, nullptr);
    wchar_t text[128] = {};
    GetWindowTextW(dlg, text, 128);
    EXPECT_STREQ(text, L"About");
    EXPECT_EQ(GetWindowLongPtrW(dlg, GWL_STYLE) & (WS_POPUP | WS_CAPTION | WS_SYSMENU),
              LONG_PTR(WS_POPUP | WS_CAPTION | WS_SYSMENU));
    GetDlgItemTextW(dlg, IDC_ABOUT_TEXT, text, 128);
    // rfind at position 0 tests that the text starts with the product line.
    EXPECT_EQ(std::wstring(text).rfind(L"Lumovane Converter\n", 0), 0u);
    EXPECT_TRUE(GetWindowLongPtrW(GetDlgItem(dlg, IDC_ABOUT_TEXT), GWL_STYLE) & SS_CENTER);
    HWND ok = GetDlgItem(dlg, IDOK);
    ASSERT_NE(ok, nullptr);
    // The low four style bits hold the button type, so 0xF isolates it from the other style flags.
    EXPECT_EQ(GetWindowLongPtrW(ok, GWL_STYLE) & 0xF, LONG_PTR(BS_DEFPUSHBUTTON));
    // The dialog is 187 x 89 dialog units.
    RECT units = {0, 0, 187, 89}, client;
    // MapDialogRect turns dialog units into pixels with the dialog's font, so the client area must
    // match to the pixel.
    MapDialogRect(dlg, &units);
    GetClientRect(dlg, &client);
    EXPECT_EQ(client.right, units.right);
    EXPECT_EQ(client.bottom, units.bottom);
    DestroyWindow(dlg);
}

}  // namespace

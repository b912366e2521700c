// Resource ids of the converter's resource script.
#pragma once

#define IDI_ABOUT_ICON 128   // the program icon of the About dialog
#define IDI_FRAME_LARGE 131  // the frame's large icon
#define IDI_FRAME_SMALL 132  // the frame's small icon (class icon)
#define IDD_ABOUTBOX 100     // the About dialog
#define IDC_ABOUT_TEXT 1000  // its text

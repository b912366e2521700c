// The window class "Timer_WindowClass" for windows that receive the timer
// service's messages; its window procedure is the default one.
#pragma once

#include <windows.h>

// Registers the class once per process: 1 when it is (or already was) registered.
// kept: no caller in this program
int InitTimerWindowClass(HINSTANCE instance, LONG_PTR value);
// RegisterClassExW of the class; its atom, 0 on failure.
ATOM RegisterTimerWindowClass(HINSTANCE instance);
LRESULT CALLBACK TimerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

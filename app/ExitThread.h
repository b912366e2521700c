// The short-lived thread that ends the program once the main window is gone:
// it waits a little and posts WM_THREADMANAGER_EXIT to the manager thread.
#pragma once

// Starts the exit thread, retrying every 16 ms until it starts.
void StartExitThread(void* frame);
// The exit thread: Sleep(100), PostThreadManagerExit; returns 0.
unsigned __stdcall ExitThreadProc(void* frame);
// Posts WM_THREADMANAGER_EXIT to the manager thread, retrying every 8 ms;
// nothing when the manager loop is not running.
void PostThreadManagerExit();

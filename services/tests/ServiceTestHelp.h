// Helpers shared by the services tests: the watchdog wait of tests/support, a
// message pump, and the child program that runs code whose process exit or
// standard output a test checks.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/WaitUntil.h"

namespace servicetest {

// The watchdog wait of every test.
using testwait::WaitUntil;

// Dispatches this thread's messages for about ms milliseconds, calling
// seen(msg) for each one first.
template <class Seen>
void PumpMessages(DWORD ms, Seen seen) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            seen(msg);
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

struct ChildResult {
    bool started = false;
    bool finished = false;  // ended before the watchdog
    DWORD exitCode = 0;
    std::string output;  // standard output, byte for byte
};

// Runs the services child program with one mode argument and collects its
// standard output.
inline ChildResult RunChild(const std::string& mode, DWORD watchdogMs = 60000) {
    ChildResult result;
    std::wstring command = L"\"" LUMO_BIN_DIR L"\\services_test_child.exe\" ";
    command += std::wstring(mode.begin(), mode.end());

    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return result;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi = {};
    result.started = CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi) != 0;
    CloseHandle(writeEnd);
    if (!result.started) {
        CloseHandle(readEnd);
        return result;
    }
    // Reads while the child runs, so a full pipe never stalls it.
    DWORD start = GetTickCount();
    for (;;) {
        bool ended = WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0;
        DWORD available = 0;
        while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
            char buffer[4096];
            DWORD n = 0;
            if (!ReadFile(readEnd, buffer, sizeof(buffer), &n, nullptr) || n == 0)
                break;
            result.output.append(buffer, n);
        }
        if (ended) {
            result.finished = true;
            break;
        }
        if (GetTickCount() - start > watchdogMs) {
            TerminateProcess(pi.hProcess, 99);
            WaitForSingleObject(pi.hProcess, INFINITE);
            break;
        }
        Sleep(5);
    }
    CloseHandle(readEnd);
    GetExitCodeProcess(pi.hProcess, &result.exitCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return result;
}

// Runs a child mode whose process exits while threads of a service run, the
// given number of times: each run exits with 0, and the child's watch, made
// before the service's objects, reports at exit that every thread it saw has
// ended and nothing calls in any more.
inline void ExpectThreadsEndBeforeExit(const std::string& mode, int runs) {
    for (int run = 0; run < runs; run++) {
        SCOPED_TRACE(run);
        ChildResult child = RunChild(mode);
        ASSERT_TRUE(child.started);
        ASSERT_TRUE(child.finished);
        EXPECT_EQ(child.exitCode, 0u);
        EXPECT_EQ(child.output, "ok\r\nthreads ended\r\nno call after the end\r\n");
    }
}

}  // namespace servicetest

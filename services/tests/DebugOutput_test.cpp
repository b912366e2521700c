/*
 * Checks the debug-output helpers: the log prefix layout and its per-thread ids, DebugLog's return
 * value with nothing written to standard output or error, DebugFormat and FormatIntoBuffer64,
 * DebugPrintUtf8's conversion to the system code page, and what a real debugger receives. The last
 * test starts this same executable again as a debuggee, with kChildVariable set and a filter that
 * selects DebugOutputChild.Emit, which skips itself in any other run. ReadDebugString turns each
 * OUTPUT_DEBUG_STRING_EVENT into UTF-16, so the parent can search all of the child's messages as
 * one text.
 */
#include "services/DebugOutput.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>

#include <regex>
#include <string>
#include <vector>

#include "core/PathUtil.h"
#include "tests/support/TestFiles.h"

namespace {

// Set in the parent's environment only around CreateProcessW, so the child inherits it and Emit
// runs, while an ordinary run lacks it and Emit skips.
const char kChildVariable[] = "LUMO_DEBUG_OUTPUT_CHILD";

// "2014-03-07 09:05:02.007 name[1234:42] "
std::regex PrefixPattern(const std::string& name) {
    // Group 1 captures the process id and group 2 the thread id, read by index below. The module
    // name is spliced in as regex text.
    return std::regex("\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3} " + name + "\\[(\\d+):(\\d+)\\] ");
}

TEST(DebugOutput, PrefixLayout) {
    std::string prefix = DebugLogPrefix();
    std::smatch match;
    // regex_match must cover the whole prefix, so the trailing space belongs to the checked
    // layout.
    ASSERT_TRUE(std::regex_match(prefix, match, PrefixPattern(GetModuleNameNoExtension()))) << prefix;
    EXPECT_EQ(std::stoul(match[1].str()), GetCurrentProcessId());
    // On the calling thread both captured numbers must equal the live ids.
    EXPECT_EQ(std::stoul(match[2].str()), GetCurrentThreadId());

    // Another thread shows its own id with the same cached name.
    std::string fromThread;
    DWORD threadId = 0;
    // The two outputs travel through one pointer because a thread start routine takes a single
    // void*. The captureless lambda converts to the function pointer that CreateThread expects.
    struct Args {
        std::string* out;
        DWORD* id;
    } args{&fromThread, &threadId};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            Args* a = (Args*)p;
            *a->out = DebugLogPrefix();
            *a->id = GetCurrentThreadId();
            return 0;
        },
        &args, 0, nullptr);
    ASSERT_TRUE(thread);
    // Waiting for the thread to end before reading fromThread and threadId ensures its writes are
    // finished; the 60 s limit keeps a hung thread from stalling the run.
    ASSERT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
    CloseHandle(thread);
    ASSERT_TRUE(std::regex_match(fromThread, match, PrefixPattern(GetModuleNameNoExtension()))) << fromThread;
    // Only the thread field is compared here; the match itself already required the same module
    // name.
    EXPECT_EQ(std::stoul(match[2].str()), threadId);
}

TEST(DebugOutput, LogReturnsPrefixAndMessageLength) {
    size_t prefixLength = DebugLogPrefix().size();
    // Both streams are captured to show that DebugLog writes to neither; only its returned length
    // is checked.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int result = DebugLog("%d", 5);
    // The "%d%n" argument is plain data: the expected length counts it as four literal characters,
    // so it is never formatted again.
    int withText = DebugLog("%s and %s", "one", "%d%n");
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The thread and time fields keep their width within one test.
    EXPECT_EQ(result, (int)prefixLength + 1);
    EXPECT_EQ(withText, (int)prefixLength + (int)strlen("one and %d%n"));
}

TEST(DebugOutput, Formatting) {
    EXPECT_EQ(DebugFormat("%s-%03d", "x", 7), "x-007");
    // A 5000-character result shows that DebugFormat is not cut at a fixed small size.
    EXPECT_EQ(DebugFormat("%s", std::string(5000, 'a').c_str()).size(), 5000u);

    char buffer[80];
    // Filling with 'Z' shows where writing stopped: the 100-character text leaves 63 characters, a
    // terminator at index 63, and index 64 untouched.
    memset(buffer, 'Z', sizeof buffer);
    std::string longText(100, 'b');
    // The return value is the full formatted length, 100, not the 63 characters stored.
    EXPECT_EQ(FormatIntoBuffer64(buffer, "%s", longText.c_str()), 100);
    EXPECT_EQ(strlen(buffer), 63u);
    EXPECT_EQ(buffer[64], 'Z');
    EXPECT_EQ(FormatIntoBuffer64(buffer, "%d:%s", 12, "ab"), 5);
    EXPECT_STREQ(buffer, "12:ab");
}

// Characters outside the system code page reach standard output as its default character.
TEST(DebugOutput, PrintUtf8WritesCodePageLineToStandardOutput) {
    const char* text = "caf\xc3\xa9 \xe6\x97\xa5";  // "café 日"
    // With code page 1252 the expected bytes are spelled out, and the unmappable character becomes
    // '?'. On other code pages the expected line comes from WideCharToMultiByte, so the test holds
    // on either.
    std::string expected = GetACP() == 1252 ? "caf\xe9 ?\n" : "";
    if (expected.empty()) {
        char ansi[32] = {};
        WideCharToMultiByte(CP_ACP, 0, L"caf\u00e9 \u65e5", -1, ansi, sizeof ansi, nullptr, nullptr);
        expected = std::string(ansi) + "\n";
    }
    fflush(stdout);
    testing::internal::CaptureStdout();
    DebugPrintUtf8(text);
    // A null pointer still prints a line: the expected output ends with one extra bare newline.
    DebugPrintUtf8(nullptr);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected + "\n");
}

// Runs in a child process started by DebuggerReceivesMessages.
TEST(DebugOutputChild, Emit) {
    // With a null buffer and size 0 the call returns 0 when the variable is absent, which is the
    // case in an ordinary run.
    if (!GetEnvironmentVariableA(kChildVariable, nullptr, 0))
        GTEST_SKIP() << "runs only as the debuggee";
    DebugPrintUtf8("caf\xc3\xa9 \xe6\x97\xa5");
    DebugPrintf("%s=%d", "value", 42);
    // 20000 bytes are more than the 16384-byte cut that the parent checks.
    DebugPrintf("%s", std::string(20000, 'x').c_str());
}

// Reads one debug-string payload from the child's memory and returns it as UTF-16. The size
// actually read, not the size requested, sets the length, and trailing NULs are dropped so that
// consecutive messages join without gaps.
std::wstring ReadDebugString(HANDLE process, const OUTPUT_DEBUG_STRING_INFO& info) {
    size_t units = info.nDebugStringLength;
    if (info.fUnicode) {
        std::wstring text(units, L'\0');
        SIZE_T read = 0;
        ReadProcessMemory(process, info.lpDebugStringData, &text[0], units * sizeof(wchar_t), &read);
        text.resize(read / sizeof(wchar_t));
        while (!text.empty() && text.back() == L'\0')
            text.pop_back();
        return text;
    }
    std::string bytes(units, '\0');
    SIZE_T read = 0;
    ReadProcessMemory(process, info.lpDebugStringData, &bytes[0], units, &read);
    bytes.resize(read);
    while (!bytes.empty() && bytes.back() == '\0')
        bytes.pop_back();
    // One extra element leaves room for the terminator that MultiByteToWideChar writes when the
    // input length is -1. n counts that terminator, hence n - 1; a failed conversion returns 0 and
    // gives an empty string.
    std::wstring text(bytes.size() + 1, L'\0');
    int n = MultiByteToWideChar(CP_ACP, 0, bytes.c_str(), -1, &text[0], (int)text.size());
    text.resize(n > 0 ? (size_t)n - 1 : 0);
    return text;
}

// The debugger output of a child process, collected as a debugger does.
TEST(DebugOutput, DebuggerReceivesMessages) {
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    // Quoting the path keeps spaces in it from splitting the command line.
    std::wstring command = L"\"" + std::wstring(exe) + L"\" --gtest_filter=DebugOutputChild.Emit";
    // Set just before CreateProcessW and cleared right after, so only the child's inherited
    // environment has it.
    SetEnvironmentVariableA(kChildVariable, "1");
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child = {};
    BOOL started = CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE,
                                  DEBUG_ONLY_THIS_PROCESS | CREATE_NO_WINDOW, nullptr, nullptr, &startup, &child);
    SetEnvironmentVariableA(kChildVariable, nullptr);
    ASSERT_TRUE(started);

    std::wstring received;
    bool sawUnicode = false;
    bool exited = false;
    // Every event must be answered with ContinueDebugEvent, or the child stays suspended; the loop
    // ends at the exit event.
    while (!exited) {
        DEBUG_EVENT event = {};
        ASSERT_TRUE(WaitForDebugEvent(&event, 120000)) << "no debug event";
        DWORD status = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case OUTPUT_DEBUG_STRING_EVENT:
            received += ReadDebugString(child.hProcess, event.u.DebugString);
            sawUnicode = sawUnicode || event.u.DebugString.fUnicode;
            break;
        case CREATE_PROCESS_DEBUG_EVENT:
            // The debugger receives the image file handles with these events and must close them.
            if (event.u.CreateProcessInfo.hFile)
                CloseHandle(event.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (event.u.LoadDll.hFile)
                CloseHandle(event.u.LoadDll.hFile);
            break;
        case EXCEPTION_DEBUG_EVENT:
            // Breakpoints, such as the loader's initial one, are continued as handled. Every other
            // exception is handed back to the child as unhandled.
            if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
                status = DBG_EXCEPTION_NOT_HANDLED;
            break;
        case EXIT_PROCESS_DEBUG_EVENT: exited = true; break;
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    }
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);

    // A debugger that takes UTF-16 events gets the text unchanged; Wine 8 hands
    // debuggers every message in the system code page.
    std::wstring text = L"caf\u00e9 \u65e5";
    // When no UTF-16 event arrived, the expected text goes through the system code page the same
    // way, so unmappable characters match.
    if (!sawUnicode)
        text = testfiles::Wide(testfiles::Ansi(text), CP_ACP);
    EXPECT_NE(received.find(text + L"\n"), std::wstring::npos) << testfiles::Utf8(received.substr(0, 200));
    EXPECT_NE(received.find(L"value=42\n"), std::wstring::npos);
    // A message longer than the buffer arrives cut at 16384 bytes.
    EXPECT_NE(received.find(std::wstring(16384, L'x') + L"\n"), std::wstring::npos);
    // No run of 16385 'x' anywhere shows that the cut is exact and the rest does not follow it.
    EXPECT_EQ(received.find(std::wstring(16385, L'x')), std::wstring::npos);
}

}  // namespace

// Test helpers that drive the real LumovaneConverter.exe from outside: start
// it with a command line, find its window and its twenty controls, read their
// state and click them through messages, and set up the wine prefix and the
// registry the program reads.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "tests/support/TestFiles.h"
#include "tests/support/WaitUntil.h"

namespace converter {

// Generous watchdogs against hangs; nothing asserts how long a step takes.
const DWORD kStartWaitMs = 60000;
const DWORD kStateWaitMs = 60000;
const DWORD kExportWaitMs = 240000;

inline std::wstring BinFolder() { return testfiles::Wide(LUMO_BIN_DIR); }
inline std::wstring ConverterExe() { return BinFolder() + L"\\LumovaneConverter.exe"; }

// The controls, in the window's creation order.
enum Control {
    StatusText,
    Progress,
    Preview,
    SourceLabel,
    SourceEdit,
    MicrophoneCheck,
    ShowContentsButton,
    OpenButton,
    SettingLabel,
    SizeCombo,
    OutputLabel,
    OutputDirEdit,
    OutputDirButton,
    SaveAsLabel,
    FileNameEdit,
    CheckOutputButton,
    OpenAfterCheck,
    StartButton,
    StopButton,
    HintText,
    ControlCount
};

struct ControlSpec {
    const wchar_t* className;
    int left, top, right, bottom;
};

inline const ControlSpec& SpecOf(Control c) {
    static const ControlSpec specs[ControlCount] = {
        {L"Static", 22, 32, 798, 52},
        {L"ZDProgressControl", 22, 56, 798, 80},
        {L"ZDImageViewBase", 536, 100, 798, 362},
        {L"Static", 22, 102, 82, 122},
        {L"WTL_EditReadOnly", 84, 100, 506, 124},
        {L"Button", 84, 128, 184, 160},
        {L"Button", 356, 128, 506, 160},
        {L"Button", 196, 128, 346, 160},
        {L"Static", 22, 170, 82, 190},
        {L"ComboBox", 84, 168, 506, 192},
        {L"Static", 22, 198, 82, 218},
        {L"WTL_EditReadOnly", 84, 196, 506, 220},
        {L"Button", 506, 196, 530, 220},
        {L"Static", 22, 226, 82, 246},
        {L"WTL_EditFileName", 84, 224, 506, 248},
        {L"Button", 356, 252, 506, 284},
        {L"Button", 84, 252, 352, 284},
        {L"Button", 336, 322, 506, 360},
        {L"Button", 26, 322, 196, 360},
        {L"Static", 22, 382, 798, 400},
    };
    return specs[c];
}

inline std::wstring ClassOf(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 255);
    return name;
}

// The window's text, read in one message so that a text changing meanwhile
// is never seen cut to the length of the one before.
inline std::wstring TextOf(HWND window) {
    std::wstring text(4096, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, (WPARAM)text.size(), (LPARAM)&text[0], SMTO_ABORTIFHUNG, 10000,
                             &copied))
        return L"<no answer>";
    text.resize(size_t(copied));
    return text;
}

inline LRESULT Ask(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 10000, &result);
    return (LRESULT)result;
}

// A child of the window, at any depth, whose text is the text (in any letter
// case); NULL when there is none.
inline HWND FindChildWithText(HWND window, const std::wstring& text) {
    struct Search {
        const std::wstring* text;
        HWND found;
    } search = {&text, nullptr};
    EnumChildWindows(
        window,
        [](HWND child, LPARAM param) -> BOOL {
            Search* s = (Search*)param;
            if (_wcsicmp(TextOf(child).c_str(), s->text->c_str()) != 0)
                return TRUE;
            s->found = child;
            return FALSE;
        },
        (LPARAM)&search);
    return search.found;
}

// The first descendant of the window of that class; NULL when there is none.
inline HWND FindDescendant(HWND window, const wchar_t* className) {
    struct Search {
        const wchar_t* className;
        HWND found;
    } search = {className, nullptr};
    EnumChildWindows(
        window,
        [](HWND child, LPARAM param) -> BOOL {
            Search* s = (Search*)param;
            if (_wcsicmp(ClassOf(child).c_str(), s->className) != 0)
                return TRUE;
            s->found = child;
            return FALSE;
        },
        (LPARAM)&search);
    return search.found;
}

// Waits until pred() holds, dispatching this thread's messages; false on the watchdog.
template <class Pred>
bool WaitUntil(Pred pred, DWORD timeoutMs) {
    return testwait::WaitUntil(pred, timeoutMs, testwait::Messages::Dispatched);
}

// Prefix settings for window tests: no wait for a window manager, and Arial
// mapped to the metric-compatible face the machine has.
inline void PrepareWinePrefix() {
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\X11 Driver", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) == ERROR_SUCCESS) {
        RegSetValueExW(key, L"Managed", 0, REG_SZ, (const BYTE*)L"N", 4);
        RegCloseKey(key);
    }
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\Fonts\\Replacements", 0, nullptr, 0, KEY_WRITE, nullptr,
                        &key, nullptr) == ERROR_SUCCESS) {
        const wchar_t face[] = L"Liberation Sans";
        RegSetValueExW(key, L"Arial", 0, REG_SZ, (const BYTE*)face, sizeof face);
        RegCloseKey(key);
    }
}

#define USER_DEFAULT_KEY L"Software\\Lumovane\\UserDefault"

// The program's settings start afresh.
inline void DeleteUserDefaults() { RegDeleteTreeW(HKEY_CURRENT_USER, USER_DEFAULT_KEY); }

inline void SetUserDefault(const wchar_t* name, const std::wstring& value) {
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, USER_DEFAULT_KEY, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    RegSetValueExW(key, name, 0, REG_SZ, (const BYTE*)value.c_str(), DWORD((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

// The stored text, or "<absent>".
inline std::wstring GetUserDefault(const wchar_t* name) {
    wchar_t buffer[1024] = {};
    DWORD size = sizeof buffer - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CURRENT_USER, USER_DEFAULT_KEY, name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
        return L"<absent>";
    return buffer;
}

// One run of the converter: started with a command line, its main window and
// controls found; ended (by its id) when the object goes if it still runs.
class ConverterProcess {
public:
    ConverterProcess() = default;
    ~ConverterProcess() { Kill(); }
    ConverterProcess(const ConverterProcess&) = delete;
    ConverterProcess& operator=(const ConverterProcess&) = delete;

    // Starts exe with the text after the program's name; false when it did not start.
    bool Start(const std::wstring& arguments, const std::wstring& exe = ConverterExe()) {
        return StartWithOutput(arguments, std::wstring(), exe);
    }

    // The same with the program's standard output and error written to the
    // file output (none when empty).
    bool StartWithOutput(const std::wstring& arguments, const std::wstring& output,
                         const std::wstring& exe = ConverterExe()) {
        std::wstring commandLine = L"\"" + exe + L"\"";
        if (!arguments.empty())
            commandLine += L" " + arguments;
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        HANDLE file = INVALID_HANDLE_VALUE;
        if (!output.empty()) {
            SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
            file = CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file == INVALID_HANDLE_VALUE)
                return false;
            startup.dwFlags = STARTF_USESTDHANDLES;
            startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
            startup.hStdOutput = file;
            startup.hStdError = file;
        }
        std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
        buffer.push_back(0);
        BOOL started = CreateProcessW(exe.c_str(), buffer.data(), nullptr, nullptr, file != INVALID_HANDLE_VALUE, 0,
                                      nullptr, nullptr, &startup, &info);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        return started != FALSE;
    }

    // Waits for the visible main window and finds its controls.
    bool WaitForWindow() {
        if (!WaitUntil([&] { return (main = FindMainWindow()) != nullptr && IsWindowVisible(main); }, kStartWaitMs))
            return false;
        return FindControls();
    }

    HWND FindMainWindow() const {
        struct Search {
            DWORD pid;
            HWND found;
        } search = {info.dwProcessId, nullptr};
        EnumWindows(
            [](HWND window, LPARAM param) -> BOOL {
                Search* s = (Search*)param;
                DWORD pid = 0;
                GetWindowThreadProcessId(window, &pid);
                if (pid == s->pid && ClassOf(window) == L"BaseWindow") {
                    s->found = window;
                    return FALSE;
                }
                return TRUE;
            },
            (LPARAM)&search);
        return search.found;
    }

    // Each control by its class and its top-left corner in the client area.
    bool FindControls() {
        std::vector<HWND> children;
        EnumChildWindows(
            main,
            [](HWND child, LPARAM param) -> BOOL {
                ((std::vector<HWND>*)param)->push_back(child);
                return TRUE;
            },
            (LPARAM)&children);
        bool all = true;
        for (int c = 0; c < ControlCount; c++) {
            const ControlSpec& spec = SpecOf(Control(c));
            controls[c] = nullptr;
            for (HWND child : children) {
                if (GetParent(child) != main || _wcsicmp(ClassOf(child).c_str(), spec.className) != 0)
                    continue;
                RECT r = RectOf(child);
                if (r.left == spec.left && r.top == spec.top)
                    controls[c] = child;
            }
            all = all && controls[c];
        }
        return all;
    }

    // A control's rectangle in the main window's client area.
    RECT RectOf(HWND child) const {
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(HWND_DESKTOP, main, (POINT*)&r, 2);
        return r;
    }

    HWND Main() const { return main; }
    HWND operator[](Control c) const { return controls[c]; }
    std::wstring Text(Control c) const { return TextOf(controls[c]); }
    bool Enabled(Control c) const { return IsWindowEnabled(controls[c]) != FALSE; }
    bool Visible(Control c) const { return IsWindowVisible(controls[c]) != FALSE; }
    bool Checked(Control c) const { return Ask(controls[c], BM_GETCHECK) == BST_CHECKED; }
    void Click(Control c) const { PostMessageW(controls[c], BM_CLICK, 0, 0); }

    std::vector<std::wstring> ComboItems() const {
        std::vector<std::wstring> items;
        int count = (int)Ask(controls[SizeCombo], CB_GETCOUNT);
        for (int i = 0; i < count; i++) {
            int length = (int)Ask(controls[SizeCombo], CB_GETLBTEXTLEN, i);
            std::wstring text(size_t(length > 0 ? length : 0) + 1, L'\0');
            Ask(controls[SizeCombo], CB_GETLBTEXT, i, (LPARAM)&text[0]);
            text.resize(wcslen(text.c_str()));
            items.push_back(text);
        }
        return items;
    }
    int ComboSelection() const { return (int)Ask(controls[SizeCombo], CB_GETCURSEL); }

    // Waits until the control shows the text (or pred of its text holds).
    template <class Pred>
    bool WaitForText(Control c, Pred pred, DWORD timeoutMs = kStateWaitMs) const {
        return WaitUntil([&] { return pred(Text(c)); }, timeoutMs);
    }
    bool WaitForEnabled(Control c, bool enabled, DWORD timeoutMs = kStateWaitMs) const {
        return WaitUntil([&] { return Enabled(c) == enabled; }, timeoutMs);
    }

    // The program's visible dialog box (class "#32770") with that title, or NULL.
    HWND FindDialog(const wchar_t* title) const {
        struct Search {
            DWORD pid;
            const wchar_t* title;
            HWND found;
        } search = {info.dwProcessId, title, nullptr};
        EnumWindows(
            [](HWND window, LPARAM param) -> BOOL {
                Search* s = (Search*)param;
                DWORD pid = 0;
                GetWindowThreadProcessId(window, &pid);
                if (pid != s->pid || ClassOf(window) != L"#32770" || !IsWindowVisible(window) ||
                    TextOf(window) != s->title)
                    return TRUE;
                s->found = window;
                return FALSE;
            },
            (LPARAM)&search);
        return search.found;
    }
    HWND WaitForDialog(const wchar_t* title, DWORD timeoutMs = kStateWaitMs) const {
        HWND dialog = nullptr;
        WaitUntil([&] { return (dialog = FindDialog(title)) != nullptr; }, timeoutMs);
        return dialog;
    }

    // Returns once the window's thread has handled what came before: after a
    // dialog of a command has gone, the command has run to its end.
    void Settle() const { Ask(main, WM_NULL); }

    DWORD WindowThreadId() const { return GetWindowThreadProcessId(main, nullptr); }
    DWORD ProcessId() const { return info.dwProcessId; }
    DWORD MainThreadId() const { return info.dwThreadId; }
    bool Running() const { return info.hProcess && WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT; }
    // Waits until the file its output goes to (StartWithOutput) holds what
    // told() accepts while the program still runs: a line flushed as it was
    // written, not one the program's end let out. false when the program
    // ended first, or on the watchdog.
    template <class Told>
    bool WaitForOutputWhileRunning(const std::wstring& output, Told told) const {
        bool seen = false;
        WaitUntil([&] { return !Running() || (seen = told(testfiles::ReadFileBytes(output))); }, kStateWaitMs);
        return seen && Running();
    }
    // Waits for the process to end; its exit code, or -1 on the watchdog.
    long WaitForExit(DWORD timeoutMs = kStartWaitMs) {
        if (!info.hProcess || WaitForSingleObject(info.hProcess, timeoutMs) != WAIT_OBJECT_0)
            return -1;
        DWORD code = 0;
        GetExitCodeProcess(info.hProcess, &code);
        return (long)code;
    }

    // Ends the process when it still runs, by its handle.
    void Kill() {
        if (info.hProcess) {
            if (WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) {
                TerminateProcess(info.hProcess, 99);
                WaitForSingleObject(info.hProcess, 10000);
            }
            CloseHandle(info.hProcess);
            CloseHandle(info.hThread);
        }
        info = PROCESS_INFORMATION{};
        main = nullptr;
    }

private:
    PROCESS_INFORMATION info = {};
    HWND main = nullptr;
    HWND controls[ControlCount] = {};
};

}  // namespace converter

// The real LumovaneConverter.exe under wine, started with command lines and
// driven from outside through messages: its window, the state of its controls
// in each phase, whole exports by clicks, stopping, a failed export, the
// closing rules, a translated start and screenshots of each stage.

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <regex>
#include <set>

#include "tests/converter/ConverterProcess.h"

#include <tlhelp32.h>
#include "tests/support/BlockedOutput.h"
#include "tests/support/SampleProjects.h"
#include "tests/support/StartSwitch.h"
#include "tests/support/ScreenCapture.h"
#include "tests/mediafixtures/MediaReadback.h"

using namespace converter;
using testfiles::ScratchFolder;

namespace {

#define OPEN_LOG_VARIABLE L"LUMO_TEST_OPEN_LOG"
#define OPEN_SWITCH L"--lumo-record-open"

// The handler this test program registers for ".mp4": started as
// "<test> --lumo-record-open <file>", it appends the file to the log that the
// environment names and ends before any test runs.
struct OpenRecorder {
    OpenRecorder() {
        std::wstring file;
        if (!startswitch::StartedWith(OPEN_SWITCH, &file))
            return;
        wchar_t log[MAX_PATH] = {};
        if (GetEnvironmentVariableW(OPEN_LOG_VARIABLE, log, MAX_PATH)) {
            FILE* f = _wfopen(log, L"ab");
            if (f) {
                fputs(testfiles::Utf8(file).c_str(), f);
                fputs("\n", f);
                fclose(f);
            }
        }
        ExitProcess(0);
    }
} g_openRecorder;

void RegisterMovieHandler() {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" " OPEN_SWITCH L" \"%1\"";
    HKEY key;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, L".mp4", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
        const wchar_t progId[] = L"LumoTestMovie";
        RegSetValueExW(key, nullptr, 0, REG_SZ, (const BYTE*)progId, sizeof progId);
        RegCloseKey(key);
    }
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, L"LumoTestMovie\\shell\\open\\command", 0, nullptr, 0, KEY_WRITE, nullptr,
                        &key, nullptr) == ERROR_SUCCESS) {
        RegSetValueExW(key, nullptr, 0, REG_SZ, (const BYTE*)command.c_str(),
                       DWORD((command.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
}

std::wstring ScreenshotPath(const wchar_t* name) {
    std::wstring folder = testfiles::Wide(LUMO_SCREENSHOT_DIR);
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder + L"\\" + name;
}

using screencap::Capture;

// Share of the rectangle's pixels that have the colour, and its number of colours.
double Share(const Capture& shot, uint32_t colour, const RECT& r) {
    size_t n = 0, all = 0;
    for (int y = r.top; y < r.bottom; y++)
        for (int x = r.left; x < r.right; x++, all++)
            n += shot.At(x, y) == colour;
    return all ? double(n) / all : 0;
}

size_t Colours(const Capture& shot, const RECT& r) {
    std::set<uint32_t> seen;
    for (int y = r.top; y < r.bottom; y++)
        for (int x = r.left; x < r.right; x++)
            seen.insert(shot.At(x, y));
    return seen.size();
}

// The painting is there: the client area is not black, and the outer frame
// (x 10) and the panel edge (x 18) stand out of the button face around them.
bool Painted(const Capture& shot) {
    uint32_t face = screencap::Rgb(GetSysColor(COLOR_BTNFACE));
    return shot.width >= 820 && Share(shot, 0x000000, RECT{0, 0, shot.width, shot.height}) < 0.2 &&
           shot.At(5, 300) == face && shot.At(10, 300) != face && shot.At(14, 300) == face && shot.At(18, 300) != face;
}

// Takes a screenshot of the client area once the window has painted it
// (another window test may still cover it for a moment), checks the painting
// and saves the picture.
void SaveAndCheckPainting(HWND window, const wchar_t* name, Capture* shot) {
    WaitUntil(
        [&] {
            RECT client;
            GetClientRect(window, &client);
            MapWindowPoints(window, HWND_DESKTOP, (POINT*)&client, 2);
            *shot = screencap::Grab(client);
            return Painted(*shot);
        },
        kStateWaitMs);
    EXPECT_TRUE(screencap::SavePng(*shot, ScreenshotPath(name))) << testfiles::Utf8(name);
    EXPECT_TRUE(Painted(*shot)) << testfiles::Utf8(name);
}

// What the start-up and no-project columns of the state table give.
void ExpectNoProjectState(const ConverterProcess& p, const std::string& label) {
    for (Control c : {SourceEdit, ShowContentsButton, SizeCombo, OutputDirEdit, OutputDirButton, FileNameEdit,
                      OpenAfterCheck, CheckOutputButton, StartButton, StopButton})
        EXPECT_FALSE(p.Enabled(c)) << label << " control " << c;
    EXPECT_TRUE(p.Enabled(OpenButton)) << label;
    EXPECT_EQ(p.Main() ? TextOf(p.Main()) : L"", L"Null Info.plist") << label;
    for (Control c : {SourceEdit, OutputDirEdit, FileNameEdit})
        EXPECT_EQ(p.Text(c), L"null") << label;
    EXPECT_TRUE(p.ComboItems().empty()) << label;
}

void ExpectProjectOpenState(const ConverterProcess& p, const std::string& label) {
    for (Control c : {SourceEdit, OpenButton, ShowContentsButton, SizeCombo, OutputDirEdit, OutputDirButton,
                      FileNameEdit, OpenAfterCheck, CheckOutputButton, StartButton})
        EXPECT_TRUE(p.Enabled(c)) << label << " control " << c;
    EXPECT_FALSE(p.Enabled(StopButton)) << label;
}

void ExpectExportStartedState(const ConverterProcess& p) {
    for (Control c : {OpenButton, SizeCombo, OutputDirButton, FileNameEdit, CheckOutputButton, StartButton})
        EXPECT_FALSE(p.Enabled(c)) << "control " << c;
    EXPECT_TRUE(p.Enabled(ShowContentsButton));
    EXPECT_TRUE(p.Enabled(StopButton));
}

void ExpectExportEndedState(const ConverterProcess& p) {
    for (Control c :
         {OpenButton, ShowContentsButton, SizeCombo, OutputDirButton, FileNameEdit, CheckOutputButton, StartButton})
        EXPECT_TRUE(p.Enabled(c)) << "control " << c;
    EXPECT_FALSE(p.Enabled(StopButton));
}

// Ends the program through File > Quit; its exit code (-1: it did not end,
// and the log says whether its window refused to close).
long Quit(ConverterProcess& p) {
    PostMessageW(p.Main(), WM_COMMAND, MAKEWPARAM(0xE141, 0), 0);
    long code = p.WaitForExit();
    if (code == -1)
        fprintf(stderr, "the program did not end; its window %s\n", IsWindow(p.Main()) ? "is still open" : "is gone");
    return code;
}

std::string OpenLog(const std::wstring& log) { return testfiles::ReadFileBytes(log); }

class ConverterWindow : public ::testing::Test {
protected:
    void SetUp() override {
        PrepareWinePrefix();
        DeleteUserDefaults();
        RegisterMovieHandler();
        openLog = scratch.Wide(L"opened.txt");
        SetEnvironmentVariableW(OPEN_LOG_VARIABLE, openLog.c_str());
    }
    std::string Folder(const wchar_t* name) { return scratch.Ansi(name); }
    // A copy of the program folder (without language packs) in the scratch folder.
    std::wstring MakeProgramFolder(const wchar_t* name = L"program") {
        std::wstring program = scratch.Wide(name);
        CreateDirectoryW(program.c_str(), nullptr);
        for (const wchar_t* file : {L"LumovaneConverter.exe", L"qzcfutil.dll", L"qzencoder2.dll"})
            EXPECT_TRUE(CopyFileW((BinFolder() + L"\\" + file).c_str(), (program + L"\\" + file).c_str(), FALSE));
        std::wstring fill = program + L"\\testvideo";
        CreateDirectoryW(fill.c_str(), nullptr);
        for (const wchar_t* file : {L"silent.mp2", L"test.avi"})
            EXPECT_TRUE(
                CopyFileW((BinFolder() + L"\\testvideo\\" + file).c_str(), (fill + L"\\" + file).c_str(), FALSE));
        return program;
    }

    ScratchFolder scratch{L"lumo-window"};
    std::wstring openLog;
};

}  // namespace

TEST_F(ConverterWindow, StartsWithoutProject) {
    ConverterProcess p;
    ASSERT_TRUE(p.Start(L""));
    ASSERT_TRUE(p.WaitForWindow());

    EXPECT_EQ(ClassOf(p.Main()), L"BaseWindow");
    RECT client;
    GetClientRect(p.Main(), &client);
    EXPECT_EQ(client.right, 820);
    EXPECT_EQ(client.bottom, 432);
    LONG_PTR style = GetWindowLongPtrW(p.Main(), GWL_STYLE);
    LONG_PTR exStyle = GetWindowLongPtrW(p.Main(), GWL_EXSTYLE);
    EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    ExpectNoProjectState(p, "idle");
    EXPECT_FALSE(p.Enabled(MicrophoneCheck));
    EXPECT_EQ(p.Text(StatusText), L"Status ...");
    EXPECT_EQ(p.Text(OpenButton), L"Open Info.plist");
    EXPECT_EQ(p.Text(OutputDirButton), L"...");
    EXPECT_EQ(GetUserDefault(L"LanguageId"), L"en");

    // A border drag keeps the size.
    RECT before, dragged;
    GetWindowRect(p.Main(), &before);
    dragged = before;
    dragged.right += 100;
    dragged.bottom += 80;
    Ask(p.Main(), WM_SIZING, WMSZ_BOTTOMRIGHT, (LPARAM)&dragged);
    EXPECT_EQ(dragged.right - dragged.left, before.right - before.left);
    EXPECT_EQ(dragged.bottom - dragged.top, before.bottom - before.top);

    Capture shot;
    SaveAndCheckPainting(p.Main(), L"converter-idle.png", &shot);

    // Help > About shows the About dialog; OK ends it.
    PostMessageW(p.Main(), WM_COMMAND, MAKEWPARAM(0xE140, 0), 0);
    HWND about = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
            about = FindWindowW(L"#32770", L"About");
            return about != nullptr && IsWindowVisible(about);
        },
        kStateWaitMs));
    EXPECT_TRUE(GetDlgItem(about, IDOK));
    PostMessageW(about, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(about); }, kStateWaitMs));

    // WM_QUIT to the main thread only beeps.
    ASSERT_TRUE(PostThreadMessageW(p.MainThreadId(), WM_QUIT, 0, 0));
    Sleep(500);
    EXPECT_TRUE(p.Running());
    EXPECT_TRUE(IsWindow(p.Main()));
    EXPECT_EQ(Quit(p), 0);
}

TEST_F(ConverterWindow, EndsWhenItsWindowThreadQuits) {
    std::string project = Folder(L"Quit Take");
    ASSERT_TRUE(sampleprojects::MakeGapProject(project, true));
    ConverterProcess p;
    ASSERT_TRUE(p.Start(testfiles::Wide(project, CP_ACP)));
    ASSERT_TRUE(p.WaitForWindow());
    // A WM_QUIT that reaches the window's thread ends its loop: the window
    // still goes through its own destroy path, and the program ends.
    DWORD uiThread = p.WindowThreadId();
    ASSERT_NE(uiThread, 0u);
    ASSERT_NE(uiThread, p.MainThreadId());
    ASSERT_TRUE(PostThreadMessageW(uiThread, WM_QUIT, 0, 0));
    long code = p.WaitForExit();
    if (code == -1)
        fprintf(stderr, "the program did not end; its window %s\n", IsWindow(p.Main()) ? "is still there" : "is gone");
    EXPECT_EQ(code, 0);
}

TEST_F(ConverterWindow, OpensTheProjectTheCommandLineNames) {
    std::string plain = Folder(L"Recording One");
    std::string withMic = Folder(L"Mic Take");
    ASSERT_TRUE(sampleprojects::MakeGapProject(plain, false));
    ASSERT_TRUE(sampleprojects::MakeGapProject(withMic, true));
    ASSERT_TRUE(testfiles::WriteFileBytes(plain + "\\OTHER.PLIST", "<plist/>", CP_ACP));
    std::string empty = Folder(L"No Plist");
    CreateDirectoryA(empty.c_str(), nullptr);
    std::string broken = Folder(L"Broken");
    CreateDirectoryA(broken.c_str(), nullptr);
    ASSERT_TRUE(testfiles::WriteFileBytes(broken + "\\Info.plist", "<plist><dict><key>tracks", CP_ACP));
    std::wstring parent = scratch.Wide();

    struct Case {
        std::wstring arguments;
        std::wstring title;  // empty: no project
        std::wstring folder;
        bool microphone;
    };
    std::wstring plainW = testfiles::Wide(plain, CP_ACP), micW = testfiles::Wide(withMic, CP_ACP);
    const Case cases[] = {
        {plainW + L"\\Info.plist", L"Recording One", plainW, false},
        {plainW + L"\\OTHER.PLIST", L"Recording One", plainW, false},
        {plainW, L"Recording One", plainW, false},
        {L"\"" + micW + L"\\Info.plist\"", L"Mic Take", micW, true},
        {testfiles::Wide(empty, CP_ACP), L"", L"", false},
        {testfiles::Wide(broken, CP_ACP) + L"\\Info.plist", L"", L"", false},
    };
    bool screenshotTaken = false;
    for (const Case& c : cases) {
        std::string label = testfiles::Utf8(c.arguments);
        ConverterProcess p;
        ASSERT_TRUE(p.Start(c.arguments)) << label;
        ASSERT_TRUE(p.WaitForWindow()) << label;
        if (c.title.empty()) {
            ExpectNoProjectState(p, label);
            EXPECT_EQ(Quit(p), 0) << label;
            continue;
        }
        EXPECT_EQ(TextOf(p.Main()), c.title) << label;
        EXPECT_EQ(p.Text(SourceEdit), c.folder + L"\\Info.plist") << label;
        EXPECT_EQ(p.Text(OutputDirEdit), parent) << label;
        EXPECT_EQ(p.Text(FileNameEdit), c.title + L".export.mp4") << label;
        std::vector<std::wstring> sizes = p.ComboItems();
        ASSERT_FALSE(sizes.empty()) << label;
        EXPECT_EQ(sizes[0], L"Video frame size: 320x240 (normal 720p pixels)") << label;
        EXPECT_EQ(p.ComboSelection(), 0) << label;
        EXPECT_EQ(p.Visible(MicrophoneCheck), c.microphone) << label;
        EXPECT_EQ(p.Checked(MicrophoneCheck), c.microphone) << label;
        ExpectProjectOpenState(p, label);
        if (!screenshotTaken) {
            Capture shot;
            SaveAndCheckPainting(p.Main(), L"converter-project.png", &shot);
            // The preview shows the first video frame: not one colour.
            EXPECT_GT(Colours(shot, RECT{536, 100, 798, 362}), 1u);
            screenshotTaken = true;
        }
        EXPECT_EQ(Quit(p), 0) << label;
    }

    // The stored output folder is offered in place of the project's parent.
    std::wstring outputs = scratch.Wide(L"exports");
    CreateDirectoryW(outputs.c_str(), nullptr);
    SetUserDefault(L"OutputPath", outputs);
    ConverterProcess p;
    ASSERT_TRUE(p.Start(plainW));
    ASSERT_TRUE(p.WaitForWindow());
    EXPECT_EQ(p.Text(OutputDirEdit), outputs);
    EXPECT_EQ(Quit(p), 0);
}

namespace {

// The status lines of an export, watched until the end text or a failure text.
struct StatusWatch {
    std::vector<std::wstring> seen;  // each new text once, in order
    bool ended = false;
};

void WatchStatus(const ConverterProcess& p, StatusWatch* watch, DWORD timeoutMs,
                 std::function<void()> whileRunning = nullptr) {
    WaitUntil(
        [&] {
            std::wstring text = p.Text(StatusText);
            if (watch->seen.empty() || watch->seen.back() != text)
                watch->seen.push_back(text);
            if (whileRunning)
                whileRunning();
            watch->ended = text.find(L"Export Finished!") != std::wstring::npos ||
                           text.find(L"Export Failed!") != std::wstring::npos;
            return watch->ended;
        },
        timeoutMs);
}

// The forms of the status texts, in the order they must come.
int StatusForm(const std::wstring& text, const std::wstring& name) {
    std::wstring xmlName = name.substr(0, name.size() - 4) + L".xml";
    if (text == L"Status: Create the \"" + xmlName + L"\" File")
        return 0;
    if (text == L"Status: Create the \"" + name + L"\" File ...")
        return 1;
    static const std::wregex progress(
        LR"(Status: Progress = \d+\.\d+% , Time = \d\d:\d\d:\d\d\.\d\d\d, Frames = \d{10}, OutSize = \d+\.\d+(KB|MB))");
    if (std::regex_match(text, progress))
        return 2;
    static const std::wregex end(LR"(Status:Export Finished! , Progress = 100\.0% , OutSize = \d+\.\d+(KB|MB))");
    if (std::regex_match(text, end))
        return 3;
    return -1;
}

// The question Start Export asks when a file stands at the output path: a
// box of the program titled like its window; null when none came.
HWND WaitForReplaceQuestion(const ConverterProcess& p) { return p.WaitForDialog(TextOf(p.Main()).c_str()); }

// Presses the answer's button of the question; true once the question has
// gone and the command that asked it has ended.
bool AnswerReplaceQuestion(const ConverterProcess& p, HWND question, int answer) {
    HWND button = GetDlgItem(question, answer);
    if (!question || !button)
        return false;
    PostMessageW(question, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), (LPARAM)button);
    if (!WaitUntil([&] { return !IsWindow(question); }, kStateWaitMs))
        return false;
    p.Settle();
    return true;
}

}  // namespace

TEST_F(ConverterWindow, ExportsByClicks) {
    std::string project = Folder(L"Gap Take");
    ASSERT_TRUE(sampleprojects::MakeGapProject(project, true));
    std::wstring movie = scratch.Wide(L"Gap Take.export.mp4");

    ConverterProcess p;
    ASSERT_TRUE(p.Start(testfiles::Wide(project, CP_ACP)));
    ASSERT_TRUE(p.WaitForWindow());
    ASSERT_TRUE(p.Checked(MicrophoneCheck));
    ASSERT_TRUE(p.Checked(OpenAfterCheck));
    // Clicking a check box toggles it; twice restores it.
    p.Click(OpenAfterCheck);
    ASSERT_TRUE(WaitUntil([&] { return !p.Checked(OpenAfterCheck); }, kStateWaitMs));
    p.Click(OpenAfterCheck);
    ASSERT_TRUE(WaitUntil([&] { return p.Checked(OpenAfterCheck); }, kStateWaitMs));

    p.Click(StartButton);
    ASSERT_TRUE(p.WaitForEnabled(StopButton, true));
    ExpectExportStartedState(p);
    EXPECT_FALSE(p.Enabled(MicrophoneCheck));

    // During the export neither the close box nor File > Quit closes the window.
    bool closeTried = false;
    StatusWatch watch;
    WatchStatus(p, &watch, kExportWaitMs, [&] {
        if (!closeTried) {
            PostMessageW(p.Main(), WM_SYSCOMMAND, SC_CLOSE, 0);
            PostMessageW(p.Main(), WM_COMMAND, MAKEWPARAM(0xE141, 0), 0);
            closeTried = true;
        }
    });
    ASSERT_TRUE(watch.ended);
    EXPECT_TRUE(p.Running());
    int last = -1;
    for (const std::wstring& text : watch.seen) {
        int form = StatusForm(text, L"Gap Take.export.mp4");
        if (text == L"Status ...")
            continue;
        EXPECT_GE(form, last) << testfiles::Utf8(text);
        if (form >= 0)
            last = form;
    }
    EXPECT_EQ(last, 3);
    EXPECT_EQ(StatusForm(watch.seen.back(), L"Gap Take.export.mp4"), 3);
    EXPECT_TRUE(WaitUntil([&] { return Ask(p[Progress], PBM_GETPOS) == 100; }, kStateWaitMs));
    ASSERT_TRUE(p.WaitForEnabled(StartButton, true));
    ExpectExportEndedState(p);

    mediafixtures::MediaInfo info = mediafixtures::ProbeMedia(testfiles::Utf8(movie));
    ASSERT_TRUE(info.opened);
    EXPECT_EQ(info.video.codec, "h264");
    EXPECT_EQ(info.video.width, 320);
    EXPECT_EQ(info.video.height, 240);
    EXPECT_NEAR(info.video.seconds, 4.5, 0.25);
    EXPECT_EQ(info.audio.codec, "aac");
    EXPECT_EQ(info.audio.channels, 1);  // "ac" carries the microphone's channel count
    // The finished hook opened the movie.
    EXPECT_TRUE(
        WaitUntil([&] { return OpenLog(openLog).find(testfiles::Utf8(movie)) != std::string::npos; }, kStateWaitMs));

    Capture finished;
    SaveAndCheckPainting(p.Main(), L"converter-finished.png", &finished);
    EXPECT_GT(Colours(finished, RECT{536, 100, 798, 362}), 1u);

    // Afterwards File > Quit ends the program.
    EXPECT_EQ(Quit(p), 0);
}

TEST_F(ConverterWindow, StopsAnExportAndStartsAgain) {
    std::string project = Folder(L"Long Take");
    ASSERT_TRUE(sampleprojects::MakeLongProject(project, 60.0));
    std::wstring movie = scratch.Wide(L"Long Take.export.mp4");

    ConverterProcess p;
    ASSERT_TRUE(p.Start(testfiles::Wide(project, CP_ACP)));
    ASSERT_TRUE(p.WaitForWindow());
    p.Click(StartButton);
    ASSERT_TRUE(p.WaitForEnabled(StopButton, true));
    ASSERT_TRUE(p.WaitForText(
        StatusText, [](const std::wstring& t) { return t.find(L"Progress =") != std::wstring::npos; }, kExportWaitMs));
    p.Click(StopButton);
    ASSERT_TRUE(p.WaitForEnabled(StopButton, false));
    // Start and Open come back once the worker has ended (Open in the same
    // step, before Start); the stopped export never says it finished, leaves
    // no movie and opens nothing.
    bool sawFinished = false;
    ASSERT_TRUE(WaitUntil(
        [&] {
            sawFinished = sawFinished || p.Text(StatusText).find(L"Export Finished!") != std::wstring::npos;
            return p.Enabled(StartButton);
        },
        kExportWaitMs));
    EXPECT_TRUE(p.Enabled(OpenButton));
    Sleep(500);
    EXPECT_FALSE(sawFinished || p.Text(StatusText).find(L"Export Finished!") != std::wstring::npos);
    EXPECT_FALSE(testfiles::PathExists(movie));
    EXPECT_EQ(OpenLog(openLog), "");

    // A third export runs to its end.
    p.Click(StartButton);
    ASSERT_TRUE(p.WaitForEnabled(StopButton, true));
    ASSERT_TRUE(p.WaitForText(
        StatusText, [](const std::wstring& t) { return t.find(L"Progress =") != std::wstring::npos; }, kExportWaitMs));
    Sleep(300);  // lets the window repaint what it shows
    Capture running;
    SaveAndCheckPainting(p.Main(), L"converter-running.png", &running);
    StatusWatch watch;
    WatchStatus(p, &watch, kExportWaitMs);
    ASSERT_TRUE(watch.ended);
    EXPECT_EQ(StatusForm(watch.seen.back(), L"Long Take.export.mp4"), 3);
    mediafixtures::MediaInfo info = mediafixtures::ProbeMedia(testfiles::Utf8(movie));
    EXPECT_TRUE(info.opened);
    EXPECT_NEAR(info.video.seconds, 60.0, 0.5);
    EXPECT_TRUE(p.WaitForEnabled(StartButton, true));
    EXPECT_EQ(Quit(p), 0);
}

TEST_F(ConverterWindow, FailedExportShowsNoMovie) {
    std::string project = Folder(L"Locked Take");
    ASSERT_TRUE(sampleprojects::MakeGapProject(project, false));
    // An older movie of that name that cannot be replaced: read-only, in a
    // read-only folder, and held open without sharing it for writing (the
    // attributes alone do not stop a process that runs as root).
    std::wstring outputs = scratch.Wide(L"locked");
    CreateDirectoryW(outputs.c_str(), nullptr);
    std::wstring older = outputs + L"\\Locked Take.export.mp4";
    const std::string olderBytes = "an older movie";
    ASSERT_TRUE(testfiles::WriteFileBytes(older, olderBytes));
    SetFileAttributesW(older.c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesW(outputs.c_str(), FILE_ATTRIBUTE_READONLY);
    SetUserDefault(L"OutputPath", outputs);
    HANDLE lock = CreateFileW(older.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);

    ConverterProcess p;
    ASSERT_TRUE(p.Start(testfiles::Wide(project, CP_ACP)));
    ASSERT_TRUE(p.WaitForWindow());
    ASSERT_EQ(p.Text(OutputDirEdit), outputs);
    p.Click(StartButton);
    // The user agrees to replace it; the export then fails and leaves it.
    ASSERT_TRUE(AnswerReplaceQuestion(p, WaitForReplaceQuestion(p), IDYES));
    StatusWatch watch;
    WatchStatus(p, &watch, kExportWaitMs);
    ASSERT_TRUE(watch.ended);
    EXPECT_EQ(watch.seen.back(), L"Status:Export Failed!");
    ASSERT_TRUE(p.WaitForEnabled(StartButton, true));
    Sleep(500);
    EXPECT_EQ(OpenLog(openLog), "");
    EXPECT_EQ(Quit(p), 0);
    CloseHandle(lock);
    EXPECT_TRUE(testfiles::ReadFileBytes(older) == olderBytes);
    SetFileAttributesW(outputs.c_str(), FILE_ATTRIBUTE_NORMAL);
    SetFileAttributesW(older.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(ConverterWindow, AsksBeforeReplacingAMovie) {
    std::string project = Folder(L"Replace Take");
    ASSERT_TRUE(sampleprojects::MakeGapProject(project, false));
    std::wstring movie = scratch.Wide(L"Replace Take.export.mp4");
    const std::string olderBytes = "an older movie";
    ASSERT_TRUE(testfiles::WriteFileBytes(movie, olderBytes));

    ConverterProcess p;
    ASSERT_TRUE(p.Start(testfiles::Wide(project, CP_ACP)));
    ASSERT_TRUE(p.WaitForWindow());
    p.Click(StartButton);
    HWND question = WaitForReplaceQuestion(p);
    ASSERT_TRUE(question);
    EXPECT_EQ(GetWindow(question, GW_OWNER), p.Main());
    EXPECT_TRUE(FindChildWithText(question, L"Replace Take.export.mp4 already exists.\nDo you want to replace it?"));
    auto shown = [&](int id) { return IsWindowVisible(GetDlgItem(question, id)) != FALSE; };
    EXPECT_TRUE(shown(IDYES) && shown(IDNO));
    EXPECT_FALSE(shown(IDOK) || shown(IDCANCEL));
    // No is the default button, and has the focus.
    EXPECT_TRUE(GetWindowLongPtrW(GetDlgItem(question, IDNO), GWL_STYLE) & BS_DEFPUSHBUTTON);
    EXPECT_FALSE(GetWindowLongPtrW(GetDlgItem(question, IDYES), GWL_STYLE) & BS_DEFPUSHBUTTON);
    GUITHREADINFO input = {};
    input.cbSize = sizeof input;
    ASSERT_TRUE(GetGUIThreadInfo(p.WindowThreadId(), &input));
    EXPECT_EQ(input.hwndFocus, GetDlgItem(question, IDNO));
    RECT box;
    GetWindowRect(question, &box);
    Capture shot;
    WaitUntil(
        [&] {
            shot = screencap::Grab(box);
            return Colours(shot, RECT{0, 0, shot.width, shot.height}) > 3;
        },
        kStateWaitMs);
    EXPECT_TRUE(screencap::SavePng(shot, ScreenshotPath(L"converter-replace-question.png")));

    // Enter answers with the default, No: nothing starts and the older movie stays.
    PostMessageW(question, WM_KEYDOWN, VK_RETURN, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(question); }, kStateWaitMs));
    p.Settle();
    ExpectProjectOpenState(p, "after No");
    EXPECT_EQ(p.Text(StatusText), L"Status ...");
    EXPECT_FALSE(testfiles::PathExists(scratch.Wide(L"Replace Take.export.xml")));
    EXPECT_TRUE(testfiles::ReadFileBytes(movie) == olderBytes);

    // Yes: the export runs and its movie replaces the older one.
    p.Click(StartButton);
    ASSERT_TRUE(AnswerReplaceQuestion(p, WaitForReplaceQuestion(p), IDYES));
    StatusWatch watch;
    WatchStatus(p, &watch, kExportWaitMs);
    ASSERT_TRUE(watch.ended);
    EXPECT_EQ(StatusForm(watch.seen.back(), L"Replace Take.export.mp4"), 3);
    mediafixtures::MediaInfo info = mediafixtures::ProbeMedia(testfiles::Utf8(movie));
    ASSERT_TRUE(info.opened);
    EXPECT_EQ(info.video.codec, "h264");
    EXPECT_NEAR(info.video.seconds, 4.5, 0.25);
    ASSERT_TRUE(p.WaitForEnabled(StartButton, true));
    EXPECT_EQ(Quit(p), 0);
}

// What stands at the output path and cannot be replaced: a folder is not
// asked about, a read-only file and a file another program holds open
// (sharing its deletion or not) are; either way the export fails at once
// (the movie is never begun), the window comes back, and the path is left as
// it was.
TEST_F(ConverterWindow, AnOutputThatCannotBeReplacedFailsAtOnce) {
    std::string project = Folder(L"Kept Take");
    ASSERT_TRUE(sampleprojects::MakeGapProject(project, false));
    const std::wstring name = L"Kept Take.export.mp4";
    const std::wstring path = scratch.Wide(name.c_str());
    for (const blockedoutput::Case& c : blockedoutput::kCases) {
        SCOPED_TRACE(c.what);
        // The replace question comes for a file, never for a folder.
        const bool asked = c.blocker != blockedoutput::Blocker::kFolder;
        blockedoutput::BlockedOutput blocked(path, c.blocker, "an older movie");
        ASSERT_TRUE(blocked.Ready());
        DeleteFileW(openLog.c_str());

        ConverterProcess p;
        bool started = p.Start(testfiles::Wide(project, CP_ACP)) && p.WaitForWindow();
        HWND question = nullptr;
        StatusWatch watch;
        if (started) {
            p.Click(StartButton);
            // The question comes before the export starts, or the export starts.
            EXPECT_TRUE(WaitUntil(
                [&] {
                    question = p.FindDialog(TextOf(p.Main()).c_str());
                    return question || p.Text(StatusText) != L"Status ...";
                },
                kStateWaitMs));
            EXPECT_EQ(question != nullptr, asked);
            if (question) {
                EXPECT_TRUE(FindChildWithText(question, name + L" already exists.\nDo you want to replace it?"));
                EXPECT_TRUE(AnswerReplaceQuestion(p, question, IDYES));
            }
            WatchStatus(p, &watch, kExportWaitMs);
        }
        blocked.Release();
        ASSERT_TRUE(started);
        ASSERT_TRUE(watch.ended);
        EXPECT_EQ(watch.seen.back(), L"Status:Export Failed!");
        // Neither the movie's begin text nor a progress text came.
        for (const std::wstring& text : watch.seen)
            EXPECT_LT(StatusForm(text, name), 1) << testfiles::Utf8(text);
        ASSERT_TRUE(p.WaitForEnabled(StartButton, true));
        ExpectExportEndedState(p);
        EXPECT_EQ(OpenLog(openLog), "");
        EXPECT_EQ(Quit(p), 0);

        EXPECT_TRUE(blocked.Unchanged());
        blocked.Remove();  // the next case starts with nothing at the path
    }
}

TEST(ConverterProgram, CarriesItsVersion) {
    std::wstring exe = testfiles::Wide(LUMO_DIST_DIR) + L"\\LumovaneConverter.exe";
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> data(size);
    ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, data.data()));
    wchar_t* text = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\StringFileInfo\\040904b0\\ProductName", (void**)&text, &length));
    EXPECT_STREQ(text, L"Lumovane Converter");
    VS_FIXEDFILEINFO* fixed = nullptr;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", (void**)&fixed, &length));
    EXPECT_EQ(fixed->dwFileType, (DWORD)VFT_APP);
    // The program's resources: its icons and the About dialog.
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(module);
    for (int icon : {128, 131, 132})
        EXPECT_TRUE(FindResourceW(module, MAKEINTRESOURCEW(icon), RT_GROUP_ICON)) << icon;
    EXPECT_TRUE(FindResourceW(module, MAKEINTRESOURCEW(100), RT_DIALOG));
    FreeLibrary(module);
}

namespace {

// The visible top-level windows of explorer.exe processes other than the
// desktop's, with their process ids.
std::vector<std::pair<HWND, DWORD>> ExplorerWindows() {
    std::set<DWORD> explorers;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (_wcsicmp(entry.szExeFile, L"explorer.exe") == 0)
            explorers.insert(entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    std::vector<std::pair<HWND, DWORD>> found;
    struct Search {
        std::set<DWORD>* explorers;
        std::vector<std::pair<HWND, DWORD>>* found;
    } search = {&explorers, &found};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            Search* s = (Search*)param;
            DWORD pid = 0;
            GetWindowThreadProcessId(window, &pid);
            if (s->explorers->count(pid) && IsWindowVisible(window) && window != GetDesktopWindow() &&
                ClassOf(window) != L"Progman")
                s->found->push_back({window, pid});
            return TRUE;
        },
        (LPARAM)&search);
    return found;
}

// Waits for an Explorer window that was not there before, ends its process
// (by its id) and gives its title; empty when none came.
std::wstring TakeNewExplorerWindow(const std::vector<std::pair<HWND, DWORD>>& before) {
    std::pair<HWND, DWORD> fresh = {nullptr, 0};
    WaitUntil(
        [&] {
            for (const auto& w : ExplorerWindows()) {
                if (std::find(before.begin(), before.end(), w) == before.end()) {
                    fresh = w;
                    return true;
                }
            }
            return false;
        },
        kStateWaitMs);
    if (!fresh.first)
        return std::wstring();
    std::wstring title = TextOf(fresh.first);
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, fresh.second);
    if (process) {
        TerminateProcess(process, 0);
        WaitForSingleObject(process, 10000);
        CloseHandle(process);
    }
    return title.empty() ? L"<untitled>" : title;
}

}  // namespace

TEST_F(ConverterWindow, ShowsTheProjectInExplorer) {
    std::string project = Folder(L"Shown Take");
    ASSERT_TRUE(sampleprojects::MakeGapProject(project, false));
    ConverterProcess p;
    ASSERT_TRUE(p.Start(testfiles::Wide(project, CP_ACP)));
    ASSERT_TRUE(p.WaitForWindow());

    // Show Contents: Explorer opens the folder that holds the project.
    auto before = ExplorerWindows();
    p.Click(ShowContentsButton);
    EXPECT_NE(TakeNewExplorerWindow(before), L"");
    EXPECT_EQ(Quit(p), 0);
}

namespace {

// Gives the program folder a German pack and makes German the user's language.
void AddGermanPack(const std::wstring& program) {
    std::wstring language = program + L"\\language";
    CreateDirectoryW(language.c_str(), nullptr);
    std::wstring data = testfiles::Wide(LUMO_TEST_DIR) + L"\\data\\language\\";
    for (const wchar_t* file : {L"language.info.xml", L"de.xml"})
        ASSERT_TRUE(CopyFileW((data + file).c_str(), (language + L"\\" + file).c_str(), FALSE));
    SetUserDefault(L"LanguageId", L"de");
}

}  // namespace

TEST_F(ConverterWindow, ShowsTheUsersLanguage) {
    // A program folder of its own with a German pack.
    std::wstring program = MakeProgramFolder();
    AddGermanPack(program);

    ConverterProcess p;
    ASSERT_TRUE(p.Start(L"", program + L"\\LumovaneConverter.exe"));
    ASSERT_TRUE(p.WaitForWindow());
    const std::pair<Control, const wchar_t*> texts[] = {
        {StatusText, L"Zustand ..."},
        {SourceLabel, L"Quelle"},
        {MicrophoneCheck, L"Mikrofon"},
        {ShowContentsButton, L"Inhalt zeigen"},
        {OpenButton, L"Info.plist öffnen"},
        {SettingLabel, L"Einstellung"},
        {OutputLabel, L"Ausgabe"},
        {SaveAsLabel, L"Speichern als"},
        {CheckOutputButton, L"Ausgabe prüfen"},
        {OpenAfterCheck, L"Datei nach der Umwandlung öffnen"},
        {StartButton, L"Export starten"},
        {StopButton, L"Export anhalten"},
        {SourceEdit, L"null"},
        {OutputDirEdit, L"null"},
        {FileNameEdit, L"null"},
        {OutputDirButton, L"..."},
    };
    for (const auto& t : texts)
        EXPECT_EQ(p.Text(t.first), t.second) << "control " << t.first;
    EXPECT_EQ(p.Text(HintText).substr(0, 7), L"Zustand");
    EXPECT_EQ(Quit(p), 0);
}
namespace {

// Types the path into the open-file dialog's file-name box and presses Open;
// true once the dialog has gone and the command that showed it has ended.
bool AnswerOpenDialog(const ConverterProcess& p, HWND dialog, const std::wstring& path) {
    // The file-name box (control 0x47C) holds an edit field; the dialog has
    // set it up once it shows the initial name.
    HWND box = GetDlgItem(dialog, 0x47C);
    HWND edit = box ? FindDescendant(box, L"Edit") : nullptr;
    if (!edit)
        edit = GetDlgItem(dialog, 0x480);
    if (!edit || !WaitUntil([&] { return !TextOf(edit).empty(); }, kStateWaitMs))
        return false;
    Ask(edit, WM_SETTEXT, 0, (LPARAM)path.c_str());
    if (TextOf(edit) != path)
        return false;
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(dialog, IDOK));
    if (!WaitUntil([&] { return !IsWindow(dialog); }, kStateWaitMs))
        return false;
    p.Settle();
    return true;
}

// Clicks Open Info.plist and answers the dialog with the path; true once
// the dialog has gone and the command has ended.
bool ChooseInOpenDialog(const ConverterProcess& p, const std::wstring& path) {
    p.Click(OpenButton);
    HWND dialog = p.WaitForDialog(L"Open");
    return dialog && AnswerOpenDialog(p, dialog, path);
}

std::wstring Upper(std::wstring text) {
    CharUpperBuffW(&text[0], DWORD(text.size()));
    return text;
}

}  // namespace

TEST_F(ConverterWindow, OpensProjectsThroughTheOpenDialog) {
    std::string withMic = Folder(L"Mic Take");
    std::string plain = Folder(L"Recording One");
    std::string broken = Folder(L"Broken");
    ASSERT_TRUE(sampleprojects::MakeGapProject(withMic, true));
    ASSERT_TRUE(sampleprojects::MakeGapProject(plain, false));
    CreateDirectoryA(broken.c_str(), nullptr);
    ASSERT_TRUE(testfiles::WriteFileBytes(broken + "\\Info.plist", "<plist><dict><key>tracks", CP_ACP));
    SetUserDefault(L"ProjectPath", scratch.Wide());
    std::wstring micInfo = testfiles::Wide(withMic, CP_ACP) + L"\\Info.plist";
    std::wstring plainInfo = testfiles::Wide(plain, CP_ACP) + L"\\Info.plist";

    ConverterProcess p;
    ASSERT_TRUE(p.Start(testfiles::Wide(withMic, CP_ACP)));
    ASSERT_TRUE(p.WaitForWindow());
    ASSERT_TRUE(p.Visible(MicrophoneCheck) && p.Checked(MicrophoneCheck) && p.Enabled(MicrophoneCheck));
    // A name of the user's own, which a reload would replace by the default.
    Ask(p[FileNameEdit], WM_SETTEXT, 0, (LPARAM)L"mine.mp4");
    ASSERT_EQ(p.Text(FileNameEdit), L"mine.mp4");

    struct Step {
        const char* label;
        std::wstring chosen;
        std::wstring title;  // "Null Info.plist": no project open
        std::wstring source;
        std::wstring fileName;
        bool microphone;  // the box shown, checked and enabled; else hidden, unchecked and disabled
        const wchar_t* screenshot;
    };
    const Step steps[] = {
        {"the open project in other letter case", Upper(micInfo), L"Mic Take", micInfo, L"mine.mp4", true, nullptr},
        {"a broken Info.plist", testfiles::Wide(broken, CP_ACP) + L"\\Info.plist", L"Null Info.plist", L"null", L"null",
         false, L"converter-failed-open.png"},
        {"a project without microphone", plainInfo, L"Recording One", plainInfo, L"Recording One.export.mp4", false,
         nullptr},
        {"a project with microphone", micInfo, L"Mic Take", micInfo, L"Mic Take.export.mp4", true,
         L"converter-opened-by-dialog.png"},
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(ChooseInOpenDialog(p, s.chosen)) << s.label;
        EXPECT_EQ(TextOf(p.Main()), s.title) << s.label;
        EXPECT_EQ(p.Text(SourceEdit), s.source) << s.label;
        EXPECT_EQ(p.Text(FileNameEdit), s.fileName) << s.label;
        EXPECT_EQ(p.Visible(MicrophoneCheck), s.microphone) << s.label;
        EXPECT_EQ(p.Checked(MicrophoneCheck), s.microphone) << s.label;
        EXPECT_EQ(p.Enabled(MicrophoneCheck), s.microphone) << s.label;
        if (s.title == L"Null Info.plist")
            ExpectNoProjectState(p, s.label);
        else
            ExpectProjectOpenState(p, s.label);
        if (s.screenshot) {
            Capture shot;
            SaveAndCheckPainting(p.Main(), s.screenshot, &shot);
        }
    }
    EXPECT_EQ(Quit(p), 0);
}

namespace {

// A folder at the root of drive C:, removed with everything in it when the object goes.
struct RootFolder {
    explicit RootFolder(const wchar_t* prefix)
        : path(L"C:\\" + std::wstring(prefix) + L"-" + std::to_wstring(GetCurrentProcessId())) {
        CreateDirectoryW(path.c_str(), nullptr);
    }
    ~RootFolder() { testfiles::RemoveTree(path); }
    std::wstring path;
};

// The folders a folder dialog test walks: "exports" in a RootFolder, with the
// one subfolder to choose in it, each read once; the OutputPath setting
// starts the output field on "exports".
struct FolderDialogFolders {
    FolderDialogFolders(const wchar_t* prefix, const std::wstring& name)
        : base(prefix), start(base.path + L"\\exports"), chosen(start + L"\\" + name) {
        CreateDirectoryW(start.c_str(), nullptr);
        CreateDirectoryW(chosen.c_str(), nullptr);
        for (const std::wstring& folder : {std::wstring(L"C:"), base.path, start, chosen})
            testfiles::CountEntries(folder);
        SetUserDefault(L"OutputPath", start);
    }
    RootFolder base;
    const std::wstring start, chosen;
};

// Opens the folder dialog from the "..." button, on the folder the output
// field shows; selects that folder's first subfolder (chosen) and presses OK.
// True once the dialog has gone and the command that showed it has ended.
// The dialog's picture goes to the screenshot when one is named.
bool PickSubfolderInFolderDialog(const ConverterProcess& p, const std::wstring& start, const std::wstring& chosen,
                                 const wchar_t* screenshot) {
    p.Click(OutputDirButton);
    HWND dialog = p.WaitForDialog(L"Browse for Folder");
    if (!dialog)
        return false;
    EXPECT_TRUE(FindChildWithText(dialog, L"Select Export Directory:"));

    // The watcher: the dialog shows the field's folder selected (its status
    // line names it); it opens that folder out and selects its subfolder.
    HWND tree = FindDescendant(dialog, L"SysTreeView32");
    if (!tree)
        return false;
    LRESULT first = 0;
    if (!WaitUntil(
            [&] { return (first = Ask(tree, TVM_GETNEXTITEM, TVGN_CARET)) != 0 && FindChildWithText(dialog, start); },
            kStateWaitMs))
        return false;
    Ask(tree, TVM_EXPAND, TVE_EXPAND, first);
    LRESULT child = Ask(tree, TVM_GETNEXTITEM, TVGN_CHILD, first);
    if (child == 0)
        return false;
    Ask(tree, TVM_SELECTITEM, TVGN_CARET, child);
    if (!WaitUntil([&] { return FindChildWithText(dialog, chosen) != nullptr; }, kStateWaitMs))
        return false;
    if (screenshot) {
        RECT shown;
        GetWindowRect(dialog, &shown);
        EXPECT_TRUE(screencap::SavePng(screencap::Grab(shown), ScreenshotPath(screenshot)));
    }
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(dialog, IDOK));
    if (!WaitUntil([&] { return !IsWindow(dialog); }, kStateWaitMs))
        return false;
    p.Settle();
    return true;
}

}  // namespace

TEST_F(ConverterWindow, PicksTheOutputFolderInTheFolderDialog) {
    std::string project = Folder(L"Folder Take");
    ASSERT_TRUE(sampleprojects::MakeGapProject(project, false));
    // The output field starts on a folder whose one subfolder is chosen. The
    // folders are not in the temporary folder, which other tests change all
    // the time, and each is read once before the dialog shows: wine's folder
    // dialog finds a folder again by a record that holds its last access time,
    // which the first read after a change moves.
    FolderDialogFolders folders(L"lumo-folder-dialog", L"chosen");
    const std::wstring& outputs = folders.start;
    const std::wstring& chosen = folders.chosen;

    ConverterProcess p;
    ASSERT_TRUE(p.Start(testfiles::Wide(project, CP_ACP)));
    ASSERT_TRUE(p.WaitForWindow());
    ASSERT_EQ(p.Text(OutputDirEdit), outputs);
    ASSERT_TRUE(PickSubfolderInFolderDialog(p, outputs, chosen, L"converter-folder-dialog.png"));

    EXPECT_EQ(p.Text(OutputDirEdit), chosen);
    EXPECT_EQ(GetUserDefault(L"OutputPath"), chosen);
    Capture shot;
    SaveAndCheckPainting(p.Main(), L"converter-output-folder.png", &shot);
    EXPECT_EQ(Quit(p), 0);
}

namespace {

// "Réunion 録画": a name that code page 1252 cannot hold.
const wchar_t kOutsideName[] = L"R\u00e9union \u9332\u753b";

// The short name of the file or folder at the path; empty when it has none.
std::wstring ShortNameOf(const std::wstring& path) {
    wchar_t buffer[1024] = {};
    DWORD length = GetShortPathNameW(path.c_str(), buffer, 1024);
    std::wstring shortPath = length && length < 1024 ? buffer : L"";
    size_t slash = shortPath.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : shortPath.substr(slash + 1);
}

// The long form of the path; "<none>" when it cannot be had.
std::wstring LongPathOf(const std::wstring& path) {
    wchar_t buffer[1024] = {};
    DWORD length = GetLongPathNameW(path.c_str(), buffer, 1024);
    return length && length < 1024 ? std::wstring(buffer) : std::wstring(L"<none>");
}

// A gap project at a path of any name: made under a name the code page
// holds, then renamed.
bool MakeProjectAt(const ScratchFolder& scratch, const std::wstring& path, bool microphone) {
    std::string made = scratch.Ansi(L"project being made");
    return sampleprojects::MakeGapProject(made, microphone) &&
           MoveFileW(testfiles::Wide(made, CP_ACP).c_str(), path.c_str());
}

// The text after "code -1: " of the output-folder failure line; "<none>"
// when no such line came.
std::string RefusedOutputFolderOf(const std::string& output) {
    static const std::regex line(R"(failed [0-9A-Fa-f]+, this 0+: output folder, code -1: ([^\r\n]*)\r?\n)");
    std::smatch found;
    return std::regex_search(output, found, line) ? found[1].str() : std::string("<none>");
}

}  // namespace

// A project outside the code page opens by its short name (wine gives every
// such name one); one whose path cannot be named so (a folder that is not
// there has no short name) leaves no project, never the one opened before.
TEST_F(ConverterWindow, OpensAProjectOutsideTheCodePageByItsShortName) {
    std::string plain = Folder(L"Recording One");
    ASSERT_TRUE(sampleprojects::MakeGapProject(plain, false));
    const std::wstring outside = scratch.Wide(kOutsideName);
    ASSERT_TRUE(MakeProjectAt(scratch, outside, true));
    const std::wstring shortName = ShortNameOf(outside);
    ASSERT_FALSE(shortName.empty());
    // The scratch folder's own names the code page holds: only the project's changes.
    const std::wstring named = scratch.Wide(shortName);
    const std::wstring gone = outside + L" (gone)";
    const std::wstring plainW = testfiles::Wide(plain, CP_ACP);
    SetUserDefault(L"ProjectPath", scratch.Wide());

    struct Case {
        const char* label;
        std::wstring path;
        std::wstring title;  // "Null Info.plist": no project open
        std::wstring source;
        bool microphone;
        const wchar_t* screenshot;
    };
    auto expect = [&](const ConverterProcess& p, const Case& c) {
        EXPECT_EQ(TextOf(p.Main()), c.title) << c.label;
        EXPECT_EQ(p.Text(SourceEdit), c.source) << c.label;
        if (c.title == L"Null Info.plist") {
            ExpectNoProjectState(p, c.label);
        } else {
            ExpectProjectOpenState(p, c.label);
            EXPECT_EQ(p.Text(FileNameEdit), c.title + L".export.mp4") << c.label;
            EXPECT_FALSE(p.ComboItems().empty()) << c.label;
            EXPECT_EQ(p.Checked(MicrophoneCheck), c.microphone) << c.label;
        }
        if (c.screenshot) {
            Capture shot;
            SaveAndCheckPainting(p.Main(), c.screenshot, &shot);
        }
    };

    // Another .plist of a project, whose own name the code page cannot hold:
    // its short name has lost the extension, yet it opens its folder's project.
    const std::wstring otherPlist = plainW + L"\\\u9332\u753b.plist";
    ASSERT_TRUE(CopyFileW((plainW + L"\\Info.plist").c_str(), otherPlist.c_str(), TRUE));

    // Chosen in the Open dialog after another project.
    {
        const std::wstring output = scratch.Wide(L"open standard output.txt");
        ConverterProcess p;
        ASSERT_TRUE(p.StartWithOutput(plainW, output));
        ASSERT_TRUE(p.WaitForWindow());
        ASSERT_EQ(TextOf(p.Main()), L"Recording One");
        const Case steps[] = {
            {"a project outside the code page", outside + L"\\Info.plist", shortName, named + L"\\Info.plist", true,
             L"converter-outside-code-page.png"},
            {"another .plist named outside the code page", otherPlist, L"Recording One", plainW + L"\\Info.plist",
             false, nullptr},
            {"a project outside the code page again", outside + L"\\Info.plist", shortName, named + L"\\Info.plist",
             true, nullptr},
            {"a project the code page holds", plainW + L"\\Info.plist", L"Recording One", plainW + L"\\Info.plist",
             false, nullptr},
            {"a missing project outside the code page", gone + L"\\Info.plist", L"Null Info.plist", L"null", false,
             L"converter-outside-code-page-refused.png"},
        };
        for (const Case& s : steps) {
            ASSERT_TRUE(ChooseInOpenDialog(p, s.path)) << s.label;
            expect(p, s);
        }
        // The refused path is told once, by its name, as it is refused.
        const std::string told =
            "refused " + testfiles::Utf8(gone + L"\\Info.plist") + ": the system code page cannot name the path";
        EXPECT_TRUE(p.WaitForOutputWhileRunning(
            output, [&](const std::string& text) { return text.find(told) != std::string::npos; }));
        EXPECT_EQ(Quit(p), 0);
        const std::string lines = testfiles::ReadFileBytes(output);
        EXPECT_NE(lines.find(told), std::string::npos) << lines;
        EXPECT_EQ(lines.find("refused "), lines.rfind("refused ")) << lines;
    }

    // Named on the command line.
    const Case starts[] = {
        {"the folder on the command line", L"\"" + outside + L"\"", shortName, named + L"\\Info.plist", true, nullptr},
        {"a missing folder on the command line", gone, L"Null Info.plist", L"null", false, nullptr},
    };
    for (const Case& c : starts) {
        ConverterProcess p;
        ASSERT_TRUE(p.Start(c.path)) << c.label;
        ASSERT_TRUE(p.WaitForWindow()) << c.label;
        expect(p, c);
        EXPECT_EQ(Quit(p), 0) << c.label;
    }
}

// An output folder outside the code page takes the movie by its short name,
// from the setting as from the folder dialog; one that cannot be named so (it
// is not there, so it has no short name) is refused at Start Export with the
// export's failure line naming it, and the export never starts.
TEST_F(ConverterWindow, ExportsIntoAnOutputFolderOutsideTheCodePage) {
    const std::wstring project = scratch.Wide(kOutsideName);
    ASSERT_TRUE(MakeProjectAt(scratch, project, false));
    const std::wstring projectName = ShortNameOf(project);
    ASSERT_FALSE(projectName.empty());
    const std::wstring outputs = scratch.Wide(std::wstring(kOutsideName) + L" out");
    ASSERT_TRUE(CreateDirectoryW(outputs.c_str(), nullptr));
    const std::wstring movie = outputs + L"\\" + projectName + L".export.mp4";

    // The stored folder, shown as it is and exported into.
    SetUserDefault(L"OutputPath", outputs);
    {
        ConverterProcess p;
        ASSERT_TRUE(p.Start(L"\"" + project + L"\""));
        ASSERT_TRUE(p.WaitForWindow());
        ASSERT_EQ(TextOf(p.Main()), projectName);
        EXPECT_EQ(p.Text(OutputDirEdit), outputs);
        p.Click(StartButton);
        StatusWatch watch;
        WatchStatus(p, &watch, kExportWaitMs);
        ASSERT_TRUE(watch.ended);
        EXPECT_EQ(StatusForm(watch.seen.back(), projectName + L".export.mp4"), 3) << testfiles::Utf8(watch.seen.back());
        EXPECT_TRUE(mediafixtures::ProbeMedia(testfiles::Utf8(movie)).opened);
        // The finished hook opened that movie, by the name the program knows.
        std::string opened;
        EXPECT_TRUE(WaitUntil([&] { return !(opened = OpenLog(openLog)).empty(); }, kStateWaitMs));
        EXPECT_EQ(LongPathOf(testfiles::Wide(opened.substr(0, opened.find('\n')))), movie) << opened;
        ASSERT_TRUE(p.WaitForEnabled(StartButton, true));
        EXPECT_EQ(Quit(p), 0);
    }
    DeleteFileW(openLog.c_str());

    // A stored folder that cannot be named in the code page.
    const std::wstring missing = scratch.Wide(std::wstring(kOutsideName) + L" (gone)");
    SetUserDefault(L"OutputPath", missing);
    {
        const std::wstring output = scratch.Wide(L"standard output.txt");
        ConverterProcess p;
        ASSERT_TRUE(p.StartWithOutput(L"\"" + project + L"\"", output));
        ASSERT_TRUE(p.WaitForWindow());
        EXPECT_EQ(p.Text(OutputDirEdit), missing);
        p.Click(StartButton);
        EXPECT_TRUE(p.WaitForText(StatusText, [](const std::wstring& t) { return t == L"Status:Export Failed!"; }));
        p.Settle();
        // Nothing started: the window stays as it was before the click.
        ExpectProjectOpenState(p, "refused output folder");
        Capture shot;
        SaveAndCheckPainting(p.Main(), L"converter-output-folder-refused.png", &shot);
        // The failure line is told as the export fails.
        EXPECT_TRUE(p.WaitForOutputWhileRunning(
            output, [&](const std::string& text) { return RefusedOutputFolderOf(text) == testfiles::Utf8(missing); }));
        EXPECT_EQ(Quit(p), 0);
        EXPECT_EQ(RefusedOutputFolderOf(testfiles::ReadFileBytes(output)), testfiles::Utf8(missing));
        EXPECT_FALSE(testfiles::PathExists(missing));
        EXPECT_EQ(OpenLog(openLog), "");
    }

    // Chosen in the folder dialog: shown as chosen, stored by its short name.
    FolderDialogFolders folders(L"lumo-outside-folder", kOutsideName);
    const std::wstring& start = folders.start;
    const std::wstring& chosen = folders.chosen;
    {
        ConverterProcess p;
        ASSERT_TRUE(p.Start(L"\"" + project + L"\""));
        ASSERT_TRUE(p.WaitForWindow());
        ASSERT_TRUE(PickSubfolderInFolderDialog(p, start, chosen, nullptr));
        EXPECT_EQ(p.Text(OutputDirEdit), chosen);
        EXPECT_EQ(GetUserDefault(L"OutputPath"), start + L"\\" + ShortNameOf(chosen));
        EXPECT_EQ(Quit(p), 0);
    }
}

// A program folder outside the code page: the language pack beside the
// program is found by the folder's short name.
TEST_F(ConverterWindow, RunsFromAProgramFolderOutsideTheCodePage) {
    std::wstring program = MakeProgramFolder(kOutsideName);
    AddGermanPack(program);
    ConverterProcess p;
    ASSERT_TRUE(p.Start(L"", program + L"\\LumovaneConverter.exe"));
    ASSERT_TRUE(p.WaitForWindow());
    EXPECT_EQ(p.Text(StartButton), L"Export starten");
    EXPECT_EQ(p.Text(OpenButton), L"Info.plist \u00f6ffnen");
    EXPECT_EQ(Quit(p), 0);
}

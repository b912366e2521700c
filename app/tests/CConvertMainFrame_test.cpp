// The main window inside the test process, on the test's own thread: what the
// outside cannot see (menu texts, fonts, the shell commands it issues) and the
// rulings on its commands.

#include "app/CConvertMainFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "app/ShellCommand.h"
#include "app/tests/CConvertMainFrameTestAccess.h"
#include "tests/support/ScreenCapture.h"
#include "core/TextConvert.h"
#include "core/ZDPlistHelp.h"
#include "engine/ZDConvertSession.h"
#include "services/Localization.h"
#include "tests/support/SampleProjects.h"
#include "tests/support/ZDConvertControllerTestAccess.h"
#include "winui/CAppModule.h"
#include "winui/CMessageLoop.h"

namespace {

using Access = CConvertMainFrameTestAccess;
using ControllerAccess = ZDConvertControllerTestAccess;

std::wstring MenuText(HMENU menu, UINT position) {
    wchar_t text[256] = {};
    GetMenuStringW(menu, position, text, 255, MF_BYPOSITION);
    return text;
}

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message != WM_QUIT)
            DispatchMessageW(&msg);
    }
}

// Pumps this thread's messages until pred() holds; false on the watchdog.
template <class Pred>
bool PumpUntil(Pred pred, DWORD timeoutMs = 240000) {
    DWORD start = GetTickCount();
    while (!pred()) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        Pump();
    }
    return true;
}

// The shell commands the frame issues while an object of this class lives,
// each as "verb|file|parameters"; they are recorded, not run. The list is
// written by the thread that issues a command (the UI thread, or the worker
// for the finished hook) and read by the test: one lock guards it.
class RecordedShellCommands {
public:
    RecordedShellCommands() {
        Clear();
        m_previous = SetShellCommandRunner(Record);
    }
    ~RecordedShellCommands() { SetShellCommandRunner(m_previous); }
    std::vector<std::wstring> Issued() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_issued;
    }
    void Clear() {
        std::lock_guard<std::mutex> hold(m_lock);
        m_issued.clear();
    }

private:
    static HINSTANCE Record(LPCWSTR verb, LPCWSTR file, LPCWSTR parameters) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_issued.push_back(std::wstring(verb ? verb : L"") + L"|" + (file ? file : L"") + L"|" +
                           (parameters ? parameters : L""));
        return (HINSTANCE)42;  // what ShellExecuteW gives for a success
    }
    static inline std::mutex m_lock;
    static inline std::vector<std::wstring> m_issued;
    ShellCommandRunner m_previous = nullptr;
};

// A control's window rectangle in its parent's client area.
RECT RectInParent(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(control), (POINT*)&r, 2);
    return r;
}

// A left click of the mouse at the screen point, as the user makes it.
// A left click at a point of the window's client area, as the mouse's
// messages to that window: input at the screen would reach whatever window of
// another test program stands there.
void ClickInWindow(HWND window, POINT at) {
    const LPARAM where = MAKELPARAM(at.x, at.y);
    SendMessageW(window, WM_MOUSEMOVE, 0, where);
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, where);
    SendMessageW(window, WM_LBUTTONUP, 0, where);
}

void Click(HWND button) { SendMessageW(button, BM_CLICK, 0, 0); }

// The WM_SETFONT messages sent on this thread while a FontRecorder lives,
// each as the window and the font. Written and read on this thread only.
std::vector<std::pair<HWND, HFONT>> g_fontsSent;

LRESULT CALLBACK RecordSetFont(int code, WPARAM wParam, LPARAM lParam) {
    const CWPSTRUCT* sent = (const CWPSTRUCT*)lParam;
    if (code == HC_ACTION && sent->message == WM_SETFONT)
        g_fontsSent.push_back({sent->hwnd, (HFONT)sent->wParam});
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

struct FontRecorder {
    FontRecorder() {
        g_fontsSent.clear();
        hook = SetWindowsHookExW(WH_CALLWNDPROC, RecordSetFont, nullptr, GetCurrentThreadId());
    }
    ~FontRecorder() {
        if (hook)
            UnhookWindowsHookEx(hook);
    }
    HHOOK hook = nullptr;
};

class MainFrame : public ::testing::Test, protected ProjectFolders {
protected:
    MainFrame() : ProjectFolders(L"lumo-frame") {}
    void SetUp() override {
        SetLanguage("en");
        _Module.AddMessageLoop(&m_loop);
    }
    void TearDown() override {
        m_frame.reset();
        Pump();
        _Module.RemoveMessageLoop();
    }
    void Start(const std::string& commandLine) {
        m_frame = std::make_unique<CConvertMainFrame>();
        m_frame->StartUp(commandLine, SW_SHOWNORMAL);
        ASSERT_TRUE(m_frame->IsWindow());
    }
    CMessageLoop m_loop;
    std::unique_ptr<CConvertMainFrame> m_frame;
};

}  // namespace

TEST_F(MainFrame, HasItsMenuAndFonts) {
    {
        FontRecorder recorder;
        ASSERT_TRUE(recorder.hook);
        Start("");
    }
    HMENU bar = GetMenu(*m_frame);
    ASSERT_TRUE(bar);
    ASSERT_EQ(GetMenuItemCount(bar), 2);
    EXPECT_EQ(MenuText(bar, 0), L"File");
    EXPECT_EQ(MenuText(bar, 1), L"Help");
    EXPECT_EQ(MenuText(GetSubMenu(bar, 0), 0), L"Quit LumovaneConverter");
    EXPECT_EQ(GetMenuItemID(GetSubMenu(bar, 0), 0), (UINT)ID_APP_EXIT);
    EXPECT_EQ(MenuText(GetSubMenu(bar, 1), 0), L"About LumovaneConverter");
    EXPECT_EQ(GetMenuItemID(GetSubMenu(bar, 1), 0), (UINT)ID_APP_ABOUT);

    for (HWND control : {(HWND)Access::StatusText(*m_frame), (HWND)Access::StartButton(*m_frame),
                         (HWND)Access::FileNameEdit(*m_frame)}) {
        HFONT font = (HFONT)SendMessageW(control, WM_GETFONT, 0, 0);
        ASSERT_TRUE(font);
        LOGFONTW lf = {};
        GetObjectW(font, sizeof lf, &lf);
        EXPECT_EQ(lf.lfHeight, -13);
        EXPECT_EQ(lf.lfWeight, FW_BOLD);
        EXPECT_STREQ(lf.lfFaceName, L"Arial");
    }
    EXPECT_EQ(GetCachedBoldArialFont(), GetCachedBoldArialFont());

    // The controls get their fonts in this order; Start Export and Stop Export
    // share a font of their own.
    CConvertMainFrame& f = *m_frame;
    const HWND order[] = {Access::StatusText(f),        Access::Progress(f),       Access::SourceLabel(f),
                          Access::SourceEdit(f),        Access::OpenButton(f),     Access::ShowContentsButton(f),
                          Access::Preview(f),           Access::OutputLabel(f),    Access::OutputDirButton(f),
                          Access::OutputDirEdit(f),     Access::SettingLabel(f),   Access::SizeCombo(f),
                          Access::SaveAsLabel(f),       Access::FileNameEdit(f),   Access::OpenAfterCheck(f),
                          Access::CheckOutputButton(f), Access::StopButton(f),     Access::StartButton(f),
                          Access::HintText(f),          Access::MicrophoneCheck(f)};
    std::vector<HWND> reached;
    HFONT common = nullptr, exportFont = nullptr;
    for (const auto& sent : g_fontsSent) {
        if (std::find(std::begin(order), std::end(order), sent.first) == std::end(order))
            continue;  // a control's own parts (the combo box's list)
        reached.push_back(sent.first);
        bool isExport = sent.first == Access::StartButton(f) || sent.first == Access::StopButton(f);
        HFONT& expected = isExport ? exportFont : common;
        if (!expected)
            expected = sent.second;
        EXPECT_EQ(sent.second, expected) << reached.size();
    }
    EXPECT_EQ(reached, std::vector<HWND>(std::begin(order), std::end(order)));
    EXPECT_TRUE(common && exportFont && common != exportFont);
}

TEST_F(MainFrame, MenuComesInTheUsersLanguage) {
    SetLanguageFolder(
        testfiles::Narrow(testfiles::Wide(LUMO_SOURCE_DIR) + L"\\tests\\converter\\data\\language", CP_ACP));
    SetLanguage("de");
    Start("");
    HMENU bar = GetMenu(*m_frame);
    EXPECT_EQ(MenuText(bar, 0), L"Datei");
    EXPECT_EQ(MenuText(bar, 1), L"Hilfe");
    EXPECT_EQ(MenuText(GetSubMenu(bar, 0), 0), L"LumovaneConverter beenden");
    EXPECT_EQ(MenuText(GetSubMenu(bar, 1), 0), L"\u00DCber LumovaneConverter");
    EXPECT_EQ(Access::StartButton(*m_frame).GetWindowText(), L"Export starten");
    EXPECT_EQ(Access::SourceEdit(*m_frame).GetWindowText(), L"null");
    // The question before an export replaces a movie, a key of two lines.
    EXPECT_EQ(GetLocalizedWString(CFSTR("%s already exists.\nDo you want to replace it?")),
              L"%s ist bereits vorhanden.\nM\u00F6chten Sie die Datei ersetzen?");
    m_frame.reset();
    SetLanguageFolder("");
    SetLanguage("en");
}

TEST_F(MainFrame, FailedOpenShowsTheNoProjectState) {
    ASSERT_TRUE(sampleprojects::MakeGapProject(project, false));
    Start(project);
    ASSERT_TRUE(m_frame->Session());
    m_frame->SetOutputPath(output + "\\old.mp4");

    // A broken Info.plist closes the open project: nothing offers its commands.
    std::string broken = scratch.Ansi(L"Broken");
    CreateDirectoryA(broken.c_str(), nullptr);
    ASSERT_TRUE(testfiles::WriteFileBytes(broken + "\\Info.plist", "<plist><dict>", CP_ACP));
    EXPECT_FALSE(m_frame->LoadProject(broken));
    EXPECT_FALSE(m_frame->Session());
    EXPECT_EQ(m_frame->GetWindowText(), L"Null Info.plist");
    EXPECT_EQ(Access::SourceEdit(*m_frame).GetWindowText(), L"null");
    for (HWND control : {(HWND)Access::StartButton(*m_frame), (HWND)Access::CheckOutputButton(*m_frame),
                         (HWND)Access::ShowContentsButton(*m_frame), (HWND)Access::SizeCombo(*m_frame)})
        EXPECT_FALSE(IsWindowEnabled(control));
    EXPECT_EQ(SendMessageW(Access::SizeCombo(*m_frame), CB_GETCOUNT, 0, 0), 0);
    // The previous project's movie is forgotten.
    EXPECT_EQ(m_frame->GetOutputPath(), "");

    ASSERT_TRUE(m_frame->LoadProject(project));
    m_frame->SetOutputPath(output + "\\old.mp4");
    ASSERT_TRUE(m_frame->LoadProject(project + "\\Info.plist"));
    EXPECT_EQ(m_frame->GetOutputPath(), "");
}

TEST_F(MainFrame, FileNameFieldRefillsOnceAndComposesASafeName) {
    ASSERT_TRUE(sampleprojects::MakeGapProject(project, false));
    Start(project);
    // Emptying the field refills it once with the default name.
    Access::FileNameEdit(*m_frame).SetWindowText(L"");
    Pump();
    EXPECT_EQ(Access::FileNameEdit(*m_frame).GetWindowText(), L"Recording.export.mp4");

    // A refused character that got into the field by any way becomes '_'.
    SendMessageW(Access::OutputDirEdit(*m_frame), WM_SETTEXT, 0, (LPARAM)testfiles::Wide(output, CP_ACP).c_str());
    Access::FileNameEdit(*m_frame).SetWindowText(L"..\\..\\evil:stream");
    Access::ComposeOutputPath(*m_frame);
    EXPECT_EQ(m_frame->GetOutputPath(), output + "\\_._.._evil_stream.mp4");
    EXPECT_EQ(Access::FileNameEdit(*m_frame).GetWindowText(), L"_._.._evil_stream.mp4");
}

TEST_F(MainFrame, StartExportWaitsForTheEndingWorker) {
    ASSERT_TRUE(sampleprojects::MakeGapProject(project, false));
    Start(project);
    // The previous export's worker is still ending.
    ControllerAccess::Flags(*m_frame) |= CONVERT_FLAG_CONVERTING;
    Access::StartExport(*m_frame);
    CFMutableDictionaryRef written = m_frame->Session()->CopyExportSettings();
    ZDPlistHelp settings;
    settings.Attach(written, 0);
    EXPECT_EQ(settings.GetFloat("width"), 0.0f);  // ExportSettings untouched
    CFRelease(written);
    EXPECT_TRUE(IsWindowEnabled(Access::StartButton(*m_frame)));
    EXPECT_EQ(m_frame->CanCloseWindow(*m_frame), 0);
    ControllerAccess::Flags(*m_frame) = 0;
    EXPECT_EQ(m_frame->CanCloseWindow(*m_frame), 1);
}

TEST_F(MainFrame, APreviewThatCannotBeShownIsDeleted) {
    CConvertMainFrame unshown;  // no window
    DWORD pixel = 0x00FF0000;
    HBITMAP bitmap = CreateBitmap(1, 1, 1, 32, &pixel);
    ASSERT_TRUE(bitmap);
    Access::ConvertPreview(unshown, 0, (LPARAM)bitmap);
    BITMAP info;
    EXPECT_EQ(GetObjectW(bitmap, sizeof info, &info), 0);
}

TEST_F(MainFrame, StopHoldsStartAndOpenUntilTheWorkerHasEnded) {
    ASSERT_TRUE(sampleprojects::MakeGapProject(project, false));
    Start(project);
    m_frame->ShowWindow(SW_SHOWNORMAL);
    // An export whose worker is still ending when Stop Export is clicked.
    ControllerAccess::Flags(*m_frame) |= CONVERT_FLAG_CONVERTING;
    SendMessageW(*m_frame, WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), (LPARAM)(HWND)Access::StopButton(*m_frame));

    // Right then, in the step that handled the click: both commands that the
    // window refuses until the worker has ended are disabled, the others are back.
    EXPECT_FALSE(IsWindowEnabled(Access::StartButton(*m_frame)));
    EXPECT_FALSE(IsWindowEnabled(Access::OpenButton(*m_frame)));
    EXPECT_FALSE(IsWindowEnabled(Access::StopButton(*m_frame)));
    for (HWND control : {(HWND)Access::ShowContentsButton(*m_frame), (HWND)Access::SizeCombo(*m_frame),
                         (HWND)Access::OutputDirButton(*m_frame), (HWND)Access::FileNameEdit(*m_frame),
                         (HWND)Access::CheckOutputButton(*m_frame)})
        EXPECT_TRUE(IsWindowEnabled(control));
    Pump();
    RECT client;
    GetClientRect(*m_frame, &client);
    MapWindowPoints(*m_frame, HWND_DESKTOP, (POINT*)&client, 2);
    screencap::SavePng(screencap::Grab(client), screencap::BuildFolderFile(L"app_test_held_after_stop.png"));
    EXPECT_FALSE(IsWindowEnabled(Access::StartButton(*m_frame)));
    EXPECT_FALSE(IsWindowEnabled(Access::OpenButton(*m_frame)));

    // The worker ends: both come back together.
    ControllerAccess::Flags(*m_frame) = 0;
    ASSERT_TRUE(PumpUntil([&] { return IsWindowEnabled(Access::StartButton(*m_frame)) != FALSE; }));
    EXPECT_TRUE(IsWindowEnabled(Access::OpenButton(*m_frame)));
    EXPECT_FALSE(IsWindowEnabled(Access::StopButton(*m_frame)));
}

// The frame-size list of projects with five, four and one choice (a 1080p
// recording, a small one, one without video; the list needs no media files).
// A click on the closed box drops the list with room for its choices, at
// least three rows or all of them when there are fewer, and a click on a row
// picks that size. The closed box keeps its place and the height the system
// gives it.
TEST_F(MainFrame, SizeListDropsWithRoomForItsChoices) {
    Start("");
    m_frame->ShowWindow(SW_SHOWNORMAL);
    Pump();
    CComboBox& combo = Access::SizeCombo(*m_frame);
    const RECT closedAtStart = RectInParent(combo);
    EXPECT_EQ(closedAtStart.left, 84);
    EXPECT_EQ(closedAtStart.top, 168);
    EXPECT_EQ(closedAtStart.right, 506);
    EXPECT_GT(closedAtStart.bottom, 168);

    struct Case {
        const wchar_t* folder;
        int width, height;  // 0: no video track
        int choices;
    };
    const Case cases[] = {{L"Full HD", 1920, 1080, 5}, {L"Small", 320, 240, 4}, {L"Sound only", 0, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testfiles::Ansi(c.folder));
        std::string folder = scratch.Ansi(c.folder);
        CreateDirectoryA(folder.c_str(), nullptr);
        std::vector<TrackSpec> tracks = {sampleprojects::Track("audio", "a1.m4a", 2, 0, 4.0)};
        if (c.width) {
            TrackSpec video = sampleprojects::Track("video", "v1.mov", 1, 0, 4.0);
            video.width = c.width;
            video.height = c.height;
            tracks.push_back(video);
        }
        ASSERT_TRUE(WriteInfoPlist(folder, tracks));
        ASSERT_TRUE(m_frame->LoadProject(folder));
        ASSERT_EQ(combo.GetCount(), c.choices);
        Pump();
        RECT closed = RectInParent(combo);
        EXPECT_TRUE(EqualRect(&closed, &closedAtStart))
            << closed.left << "," << closed.top << "," << closed.right << "," << closed.bottom;

        RECT box, boxInside;
        GetWindowRect(combo, &box);
        GetClientRect(combo, &boxInside);
        ClickInWindow(combo, {boxInside.right - 8, boxInside.bottom / 2});
        ASSERT_TRUE(PumpUntil([&] { return combo.SendMessage(CB_GETDROPPEDSTATE) != 0; }, 10000));
        Pump();
        COMBOBOXINFO info = {};
        info.cbSize = sizeof info;
        ASSERT_TRUE(GetComboBoxInfo(combo, &info));
        ASSERT_TRUE(IsWindowVisible(info.hwndList));
        RECT list, inside, dropped;
        GetWindowRect(info.hwndList, &list);
        GetClientRect(info.hwndList, &inside);
        combo.SendMessage(CB_GETDROPPEDCONTROLRECT, 0, (LPARAM)&dropped);
        const int row = combo.GetItemHeight(0);
        const int rows = std::min(c.choices, 3);
        ASSERT_GT(row, 0);
        EXPECT_GE(inside.bottom / row, rows) << "list " << inside.bottom << " px, rows of " << row << " px";
        // The dropped rectangle holds the list (Wine's, the list alone; Windows', the box too).
        EXPECT_GE(dropped.bottom - dropped.top, rows * row);
        EXPECT_EQ(list.top, box.bottom);
        EXPECT_EQ(list.left, box.left);

        RECT shot;
        GetClientRect(*m_frame, &shot);
        MapWindowPoints(*m_frame, HWND_DESKTOP, (POINT*)&shot, 2);
        UnionRect(&shot, &shot, &list);
        std::wstring png = L"app_test_size_list_" + std::to_wstring(c.choices) + L".png";
        EXPECT_TRUE(screencap::SavePng(screencap::Grab(shot), screencap::BuildFolderFile(png.c_str())));

        // The last row of the first three is picked with a click.
        ClickInWindow(info.hwndList, {inside.right / 2, (rows - 1) * row + row / 2});
        ASSERT_TRUE(PumpUntil([&] { return combo.SendMessage(CB_GETDROPPEDSTATE) == 0; }, 10000));
        EXPECT_EQ(combo.GetCurSel(), rows - 1);
    }
}

TEST_F(MainFrame, CheckOutputSelectsTheMovieInExplorer) {
    ASSERT_TRUE(sampleprojects::MakeGapProject(project, false));
    Start(project);
    SendMessageW(Access::OutputDirEdit(*m_frame), WM_SETTEXT, 0, (LPARAM)testfiles::Wide(output, CP_ACP).c_str());
    Access::FileNameEdit(*m_frame).SetWindowText(L"movie");
    std::string movie = output + "\\movie.mp4";
    RecordedShellCommands commands;
    struct Case {
        const char* label;
        bool movieExists;
        std::vector<std::wstring> issued;
    };
    const Case cases[] = {
        {"no movie yet", false, {}},
        {"the movie", true, {L"open|explorer.exe|/select," + testfiles::Wide(movie, CP_ACP)}},
    };
    for (const Case& c : cases) {
        if (c.movieExists) {
            ASSERT_TRUE(testfiles::WriteFileBytes(movie, "movie", CP_ACP));
        }
        commands.Clear();
        Click(Access::CheckOutputButton(*m_frame));
        EXPECT_EQ(commands.Issued(), c.issued) << c.label;
        EXPECT_EQ(m_frame->GetOutputPath(), movie) << c.label;
    }
}

TEST_F(MainFrame, FinishedExportOpensTheMovieOrShowsItInExplorer) {
    ASSERT_TRUE(sampleprojects::MakeLongProject(project, 2.0));
    Start(project);
    SendMessageW(Access::OutputDirEdit(*m_frame), WM_SETTEXT, 0, (LPARAM)testfiles::Wide(output, CP_ACP).c_str());
    RecordedShellCommands commands;
    struct Case {
        const wchar_t* name;
        bool openAfter;  // "Open file after conversion is complete"
        bool inExplorer;
    };
    const Case cases[] = {
        {L"opened", true, false},
        {L"shown", false, true},
    };
    for (const Case& c : cases) {
        std::string label = testfiles::Utf8(c.name);
        if ((SendMessageW(Access::OpenAfterCheck(*m_frame), BM_GETCHECK, 0, 0) == BST_CHECKED) != c.openAfter)
            Click(Access::OpenAfterCheck(*m_frame));
        Access::FileNameEdit(*m_frame).SetWindowText(c.name);
        std::wstring movie = testfiles::Wide(output, CP_ACP) + L"\\" + c.name + L".mp4";
        commands.Clear();
        Click(Access::StartButton(*m_frame));
        ASSERT_TRUE(IsWindowEnabled(Access::StopButton(*m_frame))) << label;
        // The hook runs on the worker once the movie is written.
        ASSERT_TRUE(PumpUntil([&] { return !commands.Issued().empty(); })) << label;
        std::wstring expected = c.inExplorer ? L"open|explorer.exe|/select," + movie : L"open|" + movie + L"|";
        EXPECT_EQ(commands.Issued(), std::vector<std::wstring>{expected}) << label;
        EXPECT_TRUE(testfiles::PathExists(movie)) << label;
        ASSERT_TRUE(PumpUntil([&] { return IsWindowEnabled(Access::StartButton(*m_frame)) != FALSE; })) << label;
    }
}

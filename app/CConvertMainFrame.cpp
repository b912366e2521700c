// The main window itself: its controls, fonts, menu, painting, fixed size,
// start-up, project loading and the enabled state of its controls.

#include "app/CConvertMainFrame.h"

#include <stdlib.h>

#include <algorithm>
#include <deque>

#include "app/CommandLinePath.h"
#include "app/ProjectPathInCodePage.h"
#include "core/AnsiPath.h"
#include "core/FileUtil.h"
#include "core/PathUtil.h"
#include "core/RefusedFileLine.h"
#include "core/StringUtil.h"
#include "core/TextConvert.h"
#include "core/TrackKeys.h"
#include "core/ZDArray.h"
#include "engine/ZDConvertSession.h"
#include "services/CUserDefault.h"
#include "services/Localization.h"
#include "services/FontUtil.h"
#include "services/WindowGeometry.h"
#include "winui/CAppModule.h"

#define CLIENT_WIDTH 820
#define CLIENT_HEIGHT 432
#define NULL_TEXT L"null"
#define NO_PROJECT_TITLE L"Null Info.plist"
#define MAIN_ICON_LARGE 131
#define MAIN_ICON_SMALL 132

namespace {

std::wstring LocalizedText(const char* english) {
    CFStringRef key = CFStringCreateWithCString(nullptr, english, kCFStringEncodingUTF8);
    std::wstring text = GetLocalizedWString(key);
    if (key)
        CFRelease(key);
    return text;
}

// Child controls take the English text first, then the current language's.
void SetLocalizedText(CWindow& control, const char* english) {
    control.SetWindowText(Utf8ToWide(english).c_str());
    control.SetWindowText(LocalizedText(english).c_str());
}

// How a child control's window is made: as a system control of its class, or
// by the control's own object, whose window class is its type's.
struct ChildWindow {
    CWindow* control;
    const wchar_t* systemClass;  // null for the program's own window classes
    HWND (*createOwn)(CWindow& control, HWND parent, RECT rect, DWORD style, DWORD exStyle);
};

ChildWindow Static(CWindow& control) { return {&control, L"STATIC", nullptr}; }
ChildWindow Button(CButton& control) { return {&control, L"BUTTON", nullptr}; }
ChildWindow ComboBox(CComboBox& control) { return {&control, L"COMBOBOX", nullptr}; }

template <class TWindow>
ChildWindow Own(TWindow& control) {
    return {&control, nullptr, [](CWindow& made, HWND parent, RECT rect, DWORD style, DWORD exStyle) {
                return static_cast<TWindow&>(made).Create(parent, &rect, nullptr, style, exStyle);
            }};
}

void CreateChildWindow(const ChildWindow& child, HWND parent, RECT r, DWORD style, DWORD exStyle) {
    if (child.createOwn) {
        child.createOwn(*child.control, parent, r, style, exStyle);
        return;
    }
    child.control->Attach(::CreateWindowExW(exStyle, child.systemClass, nullptr, style, r.left, r.top, r.right - r.left,
                                            r.bottom - r.top, parent, nullptr, _Module.GetModuleInstance(), nullptr));
}

// The states a control starts in, right after its creation.
void StartEmptyProgress(CWindow& control) {
    CProgressBaseT<CWindow> bar(control);
    bar.SetRange(0, 100);
    bar.SetPos(0);
}

void StartChecked(CWindow& control) { CButton(control).SetCheck(BST_CHECKED); }

// A drop-down list combo box takes the height it is given as that of its box
// and its list together; the system sets the box's own height from its font.
// Gives the list a row for every item, within its border.
void FitDroppedList(CComboBox& combo) {
    int rows = combo.GetCount();
    int rowHeight = combo.GetItemHeight(0);
    if (rows <= 0 || rowHeight <= 0)
        return;
    RECT box;
    ::GetWindowRect(combo, &box);
    int listHeight = rows * rowHeight + 2 * GetSystemMetrics(SM_CYBORDER);
    combo.SetWindowPos(nullptr, 0, 0, box.right - box.left, box.bottom - box.top + listHeight,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Where a control stands in the order the fonts are given (from 1; the view
// comes before all), and whether it has the export buttons' font.
struct ChildFont {
    int order;
    bool exportFont;
};

ChildFont Font(int order) { return {order, false}; }
ChildFont ExportFont(int order) { return {order, true}; }

// The controls without a row in the state table.
const MainFrameControl kAlwaysEnabled = MFC_COUNT;

RECT Deflated(RECT r, int dx, int dy) {
    InflateRect(&r, -dx, -dy);
    return r;
}

// The frames and panels drawn around the controls, for the given client area.
struct PanelLayout {
    RECT outer, top, middle, bottom;
};

PanelLayout LayoutPanels(const RECT& client) {
    PanelLayout p;
    p.outer = Deflated(client, 10, 12);
    RECT area = Deflated(p.outer, 8, 12);
    p.top = area;
    p.top.bottom = area.top + 62;
    p.bottom = area;
    p.bottom.top = area.bottom - 32;
    p.middle = area;
    p.middle.top = p.top.bottom + 8;
    p.middle.bottom = p.bottom.top - 8;
    return p;
}

HFONT g_boldArialFont = nullptr;
WNDCLASSEXW g_convertWindowClass = {};

}  // namespace

// One child control, with all that is particular to it.
struct CConvertMainFrame::ChildSpec {
    // How its window is made, where, with which styles, the state it starts in and its text.
    struct Making {
        ChildWindow window;
        RECT rect;
        DWORD style, exStyle;
        void (*start)(CWindow& control) = nullptr;  // null: nothing to set
        const char* text = nullptr;                 // localised
        const wchar_t* fixedText = nullptr;         // not localised
    } made;
    // Its place among the fonts, its row of the state table and what a click on it runs.
    struct Role {
        ChildFont font;
        MainFrameControl state = kAlwaysEnabled;  // kAlwaysEnabled: no row, never disabled
        Command click = nullptr;                  // null: a click does nothing
    } role;
};

HFONT GetCachedBoldArialFont() {
    if (!g_boldArialFont)
        g_boldArialFont = CreateFontW(-13, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0, L"Arial");
    return g_boldArialFont;
}

INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: CWindow(dialog).CenterWindow(nullptr); return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        break;
    }
    return FALSE;
}

CConvertMainFrame::CConvertMainFrame() {
    GetWndClassInfo();
    m_menuBar = m_fileMenu = m_helpMenu = nullptr;
}

CConvertMainFrame::~CConvertMainFrame() {
    // The finished hook uses the controls: the worker ends before they go.
    StopConvertAndWait();
    // A window that is still there (its thread's loop was ended by a WM_QUIT
    // of its own) goes while the whole frame exists, so that the frame's own
    // destroy path runs: the exit thread starts and the program ends as after
    // a close. The window layer's destructor would destroy it too late, with
    // only the base's hooks left.
    if (IsWindow() && ::GetWindowThreadProcessId(m_hWnd, nullptr) == ::GetCurrentThreadId())
        DestroyWindow();
    // A menu still attached to a window goes with that window.
    if (m_menuBar && !(IsWindow() && GetMenu() == m_menuBar))
        DestroyMenu(m_menuBar);
}

void CConvertMainFrame::GetWndClassInfo() {
    // A record of its own, filled once; no window is created with it.
    if (g_convertWindowClass.cbSize)
        return;
    HINSTANCE instance = _Module.GetResourceInstance();
    g_convertWindowClass.cbSize = sizeof g_convertWindowClass;
    g_convertWindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    g_convertWindowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(MAIN_ICON_LARGE));
    g_convertWindowClass.hIconSm = LoadIconW(instance, MAKEINTRESOURCEW(MAIN_ICON_SMALL));
    g_convertWindowClass.lpszMenuName = nullptr;
    g_convertWindowClass.hbrBackground = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    g_convertWindowClass.lpszClassName = L"CConvertWindow";
}

bool CConvertMainFrame::CreateMainMenu(HWND window) {
    HMENU oldBar = m_menuBar, oldFile = m_fileMenu, oldHelp = m_helpMenu;
    HMENU bar = CreateMenu();
    m_fileMenu = CreatePopupMenu();
    AppendMenuW(m_fileMenu, MF_STRING, ID_APP_EXIT, LocalizedText("Quit LumovaneConverter").c_str());
    AppendMenuW(bar, MF_POPUP, (UINT_PTR)m_fileMenu, LocalizedText("File").c_str());
    m_helpMenu = CreatePopupMenu();
    AppendMenuW(m_helpMenu, MF_STRING, ID_APP_ABOUT, LocalizedText("About LumovaneConverter").c_str());
    AppendMenuW(bar, MF_POPUP, (UINT_PTR)m_helpMenu, LocalizedText("Help").c_str());
    m_menuBar = bar;
    SetMenu(bar);
    // Pop-ups appended to a bar are destroyed with it.
    if (oldBar)
        DestroyMenu(oldBar);
    else {
        if (oldFile)
            DestroyMenu(oldFile);
        if (oldHelp)
            DestroyMenu(oldHelp);
    }
    return true;
}

void CConvertMainFrame::OnWindowCreate(HWND window, CREATESTRUCTW* create) {
    // A window of fixed size: no maximise box.
    ModifyStyle(WS_MAXIMIZEBOX, 0, SWP_FRAMECHANGED);
    CreateMainMenu(window);
    SetMenu(m_menuBar);
    CConvertBaseFrame::OnWindowCreate(window, create);
    CreateChildren(window);
    SetControlFonts(0);
}

std::vector<CConvertMainFrame::ChildSpec> CConvertMainFrame::ChildTable() {
    const DWORD plain = 0x50000000;     // WS_CHILD | WS_VISIBLE
    const DWORD field = 0x50000080;     // and ES_AUTOHSCROLL
    const DWORD checkBox = 0x50000C02;  // and BS_CHECKBOX | BS_VCENTER
    const DWORD quiet = WS_EX_NOPARENTNOTIFY;
    const DWORD sunken = WS_EX_CLIENTEDGE | WS_EX_NOPARENTNOTIFY;
    const DWORD container = WS_EX_CONTROLPARENT;
    const char* openAfter = "Open file after conversion is complete";
    const char* hint =
        "Status: While converting, Lumovane will auto detect your PC's multi-core processor to improve processing "
        "capabilities.";
    using F = CConvertMainFrame;
    return {
        {{Static(m_statusText), {22, 32, 798, 52}, plain, quiet, nullptr, "Status ..."}, {Font(1)}},
        {{Own(m_progress), {22, 56, 798, 80}, 0x52000000, container, StartEmptyProgress}, {Font(2)}},
        {{Own(m_preview), {536, 100, 798, 362}, plain, container}, {Font(7)}},
        {{Static(m_sourceLabel), {22, 102, 82, 122}, plain, quiet, nullptr, "Source"}, {Font(3)}},
        {{Own(m_sourceEdit), {84, 100, 506, 124}, field, sunken, nullptr, nullptr, NULL_TEXT},
         {Font(4), MFC_SOURCE_EDIT}},
        {{Button(m_microphoneCheck), {84, 128, 184, 160}, checkBox, quiet, StartChecked, "Microphone"},
         {Font(20), MFC_MICROPHONE_CHECK, &F::OnToggleCheck}},
        {{Button(m_showContentsButton), {356, 128, 506, 160}, plain, quiet, nullptr, "Show Contents"},
         {Font(6), MFC_SHOW_CONTENTS_BUTTON, &F::OnShowContents}},
        {{Button(m_openButton), {196, 128, 346, 160}, plain, quiet, nullptr, "Open Info.plist"},
         {Font(5), MFC_OPEN_BUTTON, &F::OnOpenInfoPlist}},
        {{Static(m_settingLabel), {22, 170, 82, 190}, plain, quiet, nullptr, "Setting"}, {Font(11)}},
        {{ComboBox(m_sizeCombo), {84, 168, 506, 192}, 0x56000083, 0, nullptr, nullptr, L""},
         {Font(12), MFC_SIZE_COMBO}},
        {{Static(m_outputLabel), {22, 198, 82, 218}, plain, quiet, nullptr, "Output"}, {Font(8)}},
        {{Own(m_outputDirEdit), {84, 196, 506, 220}, field, sunken, nullptr, nullptr, NULL_TEXT},
         {Font(10), MFC_OUTPUT_DIR_EDIT}},
        {{Button(m_outputDirButton), {506, 196, 530, 220}, 0x50008000, quiet, nullptr, nullptr, L"..."},
         {Font(9), MFC_OUTPUT_DIR_BUTTON, &F::OnSelectOutputDir}},
        {{Static(m_saveAsLabel), {22, 226, 82, 246}, plain, quiet, nullptr, "Save as"}, {Font(13)}},
        {{Own(m_fileNameEdit), {84, 224, 506, 248}, field, sunken, nullptr, nullptr, NULL_TEXT},
         {Font(14), MFC_FILE_NAME_EDIT}},
        {{Button(m_checkOutputButton), {356, 252, 506, 284}, plain, quiet, nullptr, "Check Output"},
         {Font(16), MFC_CHECK_OUTPUT_BUTTON, &F::OnCheckOutput}},
        {{Button(m_openAfterCheck), {84, 252, 352, 284}, checkBox, quiet, StartChecked, openAfter},
         {Font(15), MFC_OPEN_AFTER_CHECK, &F::OnToggleCheck}},
        {{Button(m_startButton), {336, 322, 506, 360}, plain, quiet, nullptr, "Start Export"},
         {ExportFont(18), MFC_START_BUTTON, &F::OnStartExport}},
        {{Button(m_stopButton), {26, 322, 196, 360}, plain, quiet, nullptr, "Stop Export"},
         {ExportFont(17), MFC_STOP_BUTTON, &F::OnStopExport}},
        {{Static(m_hintText), {22, 382, 798, 400}, plain, quiet, nullptr, hint}, {Font(19)}},
    };
}

void CConvertMainFrame::CreateChildren(HWND parent) {
    for (const ChildSpec& child : ChildTable()) {
        const ChildSpec::Making& c = child.made;
        CWindow& control = *c.window.control;
        CreateChildWindow(c.window, parent, c.rect, c.style, c.exStyle);
        UIAddChildWindowContainer(control);
        if (c.start)
            c.start(control);
        if (c.text)
            SetLocalizedText(control, c.text);
        else if (c.fixedText)
            control.SetWindowText(c.fixedText);
    }
}

void CConvertMainFrame::SetControlFonts(int) {
    // Start Export and Stop Export have a font of their own (of the same face).
    // Both stay for the rest of the process.
    HFONT font = CreateArialFont(1, 13);
    HFONT exportFont = CreateArialFont(1, 13);
    if (!font)
        return;
    std::vector<ChildSpec> children = ChildTable();
    std::stable_sort(children.begin(), children.end(),
                     [](const ChildSpec& a, const ChildSpec& b) { return a.role.font.order < b.role.font.order; });
    if (m_view.IsWindow())
        m_view.SetFont(font, TRUE);
    for (const ChildSpec& c : children) {
        CWindow& control = *c.made.window.control;
        HFONT f = c.role.font.exportFont ? exportFont : font;
        if (control.IsWindow() && f)
            control.SetFont(f, TRUE);
    }
}

void CConvertMainFrame::OnWindowPaint(HWND window, HDC) {
    RECT client;
    ::GetClientRect(window, &client);
    PanelLayout p = LayoutPanels(client);
    // Declared first, the window DC is released last, after the brush is deleted.
    ScopedWindowDc windowDc(window);
    HDC dc = windowDc.Get();
    RECT around = p.outer;
    InflateRect(&around, 2, 2);
    FillRect(dc, &around, GetSysColorBrush(COLOR_BTNFACE));
    RECT outer = p.outer;
    DrawEdge(dc, &outer, EDGE_ETCHED, BF_RECT | BF_MIDDLE | BF_SOFT);
    ScopedGdiObject<HBRUSH> face(CreateSolidBrush(GetSysColor(COLOR_BTNFACE)));
    for (RECT panel : {p.top, p.middle, p.bottom}) {
        RECT edge = panel;
        DrawEdge(dc, &edge, EDGE_ETCHED, BF_RECT | BF_MIDDLE | BF_MONO);
        RECT inside = Deflated(panel, 2, 2);
        FillRect(dc, &inside, face.Get());
    }
}

LRESULT CConvertMainFrame::OnEraseBkgnd(HDC dc) {
    if (dc) {
        RECT client;
        ::GetClientRect(m_hWnd, &client);
        ScopedGdiObject<HBRUSH> face(CreateSolidBrush(GetSysColor(COLOR_BTNFACE)));
        FillRect(dc, &client, face.Get());
    }
    return 1;
}

void CConvertMainFrame::OnWindowSizing(HWND window, UINT, RECT* rect) {
    RECT wanted = WindowRectForClientSize(window, RECT{0, 0, CLIENT_WIDTH, CLIENT_HEIGHT});
    int width = wanted.right - wanted.left;
    int height = wanted.bottom - wanted.top;
    if (rect && width > 0 && height > 0) {
        rect->right = rect->left + width;
        rect->bottom = rect->top + height;
    }
}

bool CConvertMainFrame::StartUp(const std::wstring& commandLine, int) {
    RECT rect = {0, 0, CLIENT_WIDTH, CLIENT_HEIGHT};
    if (CreateOnMonitor(&rect) == 0)
        exit(0);
    if (IsWindow()) {
        ApplyPhase(MFP_START_UP);
        SetWindowText(NO_PROJECT_TITLE);
    }
    return LoadProject(ProjectPathFromCommandLine(commandLine.c_str()));
}

bool CConvertMainFrame::StartUp(const std::string& commandLine, int showCommand) {
    return StartUp(AnsiToWide(commandLine.c_str()), showCommand);
}

bool CConvertMainFrame::LoadProject(const std::string& path) {
    // The worker and its finished hook use the open session until they end.
    if (path.empty() || IsExportBusy())
        return false;
    std::string folder = StringEqualsNoCase(PathExtension(path), "plist") ? PathDeleteLastComponent(path) : path;
    std::string infoPlist = PathAppendComponent(folder, INFO_PLIST_NAME);
    // A movie of the previous project is never offered as this one's.
    SetOutputPath(std::string());
    bool opened = false;
    if (FileExists(AnsiToUtf8(infoPlist.c_str()).c_str())) {
        opened = OpenProject(folder.c_str(), nullptr);
        if (!opened) {
            // The previous session is closed: nothing may offer its commands.
            UpdateFromSession(path);
            return false;
        }
    }
    UpdateFromSession(path);
    return opened;
}

bool CConvertMainFrame::LoadProject(const std::wstring& path) {
    std::string narrow = ProjectPathInCodePage(path);
    if (path.empty() || !narrow.empty())
        return LoadProject(narrow);
    if (IsExportBusy())
        return false;
    WriteRefusedFileLine(WideToUtf8(path.c_str()).c_str(), "the system code page cannot name the path");
    // Whatever was open before is never left to stand for this path.
    SetOutputPath(std::string());
    CloseProject();
    UpdateFromSession(narrow);
    return false;
}

bool CConvertMainFrame::UpdateFromSession(const std::string&) {
    ZDConvertSession* project = Session();
    if (!project) {
        m_sourceEdit.SetWindowText(NULL_TEXT);
        m_outputDirEdit.SetWindowText(NULL_TEXT);
        m_fileNameEdit.SetWindowText(NULL_TEXT);
        m_preview.SetPicture(nullptr, 0);
        m_sizeCombo.DeleteAllStrings();
        SetWindowText(NO_PROJECT_TITLE);
        // No project has microphone tracks: the box is hidden, unchecked and disabled.
        m_microphoneCheck.SetCheck(BST_UNCHECKED);
        m_microphoneCheck.ShowWindow(SW_HIDE);
        ApplyPhase(MFP_NO_PROJECT);
        return false;
    }
    m_sourceEdit.SetWindowText(AnsiToWide(project->InfoPlistPath().c_str()).c_str());
    // The stored folder as it is: the field is narrowed when an export needs it.
    std::wstring outputFolder;
    {
        CUserDefault defaults;
        defaults.OpenUserDefault();
        outputFolder = defaults.GetWideString("OutputPath");
    }
    if (outputFolder.empty())
        outputFolder = AnsiToWide(PathDeleteLastComponent(project->ProjectFolder()).c_str());
    m_outputDirEdit.SetWindowText(outputFolder.c_str());
    m_fileNameEdit.SetWindowText(AnsiToWide(DefaultOutputName().c_str()).c_str());
    m_preview.SetPicture(project->PreviewBitmap(0), 0);

    m_sizeCombo.DeleteAllStrings();
    std::deque<std::string> sizes;
    ListVideoSizes(project, sizes);
    for (const std::string& text : sizes)
        m_sizeCombo.AddString(AnsiToWide(text.c_str()).c_str());
    if (m_sizeCombo.GetCount() > 0)
        m_sizeCombo.SetCurSel(0);
    FitDroppedList(m_sizeCombo);

    SetWindowText(AnsiToWide(PathLastComponent(project->ProjectFolder()).c_str()).c_str());

    m_microphoneCheck.SetCheck(BST_UNCHECKED);
    bool microphone = ZDArrayGetCount(project->MicrophoneTracks()) > 0;
    m_microphoneCheck.EnableWindow(microphone);
    m_microphoneCheck.ShowWindow(microphone ? SW_SHOW : SW_HIDE);
    m_microphoneCheck.SetCheck(microphone ? BST_CHECKED : BST_UNCHECKED);
    ApplyPhase(MFP_PROJECT_OPEN);
    return true;
}

CConvertMainFrame::Command CConvertMainFrame::ClickCommandOf(HWND sender) {
    if (!sender)
        return nullptr;
    for (const ChildSpec& c : ChildTable()) {
        if (c.role.click && c.made.window.control->m_hWnd == sender)
            return c.role.click;
    }
    return nullptr;
}

CWindow* CConvertMainFrame::ControlOf(const std::vector<ChildSpec>& children, MainFrameControl control) {
    for (const ChildSpec& c : children) {
        if (c.role.state == control)
            return c.made.window.control;
    }
    return nullptr;
}

void CConvertMainFrame::ApplyPhase(MainFramePhase phase) {
    const std::vector<ChildSpec> children = ChildTable();
    // Read once, so that the timer gives back whatever is held here.
    bool busy = IsExportBusy();
    bool held = false;
    // Disabling first: no moment shows a control enabled that the phase disables.
    for (MainFrameEnable pass : {MFE_DISABLE, MFE_ENABLE}) {
        for (int c = 0; c < MFC_COUNT; c++) {
            MainFrameEnable state = MainFrameControlState(phase, MainFrameControl(c));
            // LoadProject and OnStartExport refuse while the worker runs.
            if (busy && (c == MFC_OPEN_BUTTON || c == MFC_START_BUTTON) && state == MFE_ENABLE) {
                state = MFE_DISABLE;
                held = true;
            }
            CWindow* control = ControlOf(children, MainFrameControl(c));
            if (state == pass && control)
                control->EnableWindow(state == MFE_ENABLE);
        }
    }
    if (held)
        HoldRefusedUntilWorkerEnded();
}

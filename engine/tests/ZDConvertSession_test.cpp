// Opening the fixture projects under tests/projects and their descriptions,
// compared byte for byte with the expected files beside each Info.plist.

#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>

#include <deque>
#include <sstream>
#include <string>

#include "core/PathUtil.h"
#include "core/TextConvert.h"
#include "core/TrackKeys.h"
#include "core/ZDArray.h"
#include "core/ZDDictionary.h"
#include "core/ZDPlistHelp.h"
#include "core/ZDString.h"
#include "engine/ZDConvertController.h"
#include "engine/ZDConvertSession.h"
#include "engine/tests/CaseName.h"
#include "engine/tests/StdoutCapture.h"
#include "engine/tests/ZDConvertSessionTestAccess.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextEncodings.h"
#include "tests/support/ZDConvertControllerTestAccess.h"

namespace {

// Fixture projects live in a tests\projects folder under the directory given by LUMO_TEST_DIR.
// Every path here is joined with single backslashes.
const std::string kProjects = std::string(LUMO_TEST_DIR) + "\\tests\\projects";

// Returns the folder path with no trailing backslash, so callers append "\\" before a file name.
std::string ProjectFolder(const char* name) { return kProjects + "\\" + name; }

// Replaces every occurrence of from with to, working left to right.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The next search starts just past the text that was inserted. A replacement that itself
    // contains the placeholder is therefore not expanded again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// Expected descriptions name the projects folder and the executable's folder by placeholders.
std::string ExpectedText(const char* project, const char* file) {
    std::string text;
    // EXPECT rather than ASSERT: if the file is missing the test is marked failed, the text stays
    // empty, and the comparison that follows fails as well.
    EXPECT_TRUE(testfiles::ReadFileBytes(testfiles::Wide(ProjectFolder(project) + "\\" + file), text))
        << project << "\\" << file;
    ReplaceAll(text, "@PROJECTS@", kProjects);
    // The executable's folder comes back in the ANSI code page and is converted to UTF-8, so it
    // matches the UTF-8 text the session writes into descriptions.
    ReplaceAll(text, "@BIN@", AnsiToUtf8(GetModuleDirectory().c_str()));
    return text;
}

// Reads an expected file as lines, with no placeholder substitution. std::getline splits on '\n'
// only, so a final newline adds no empty entry and a CR stays at the end of its line.
std::deque<std::string> ExpectedLines(const char* project, const char* file) {
    std::string text;
    EXPECT_TRUE(testfiles::ReadFileBytes(testfiles::Wide(ProjectFolder(project) + "\\" + file), text));
    std::deque<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// One fixture project. opens says whether OpenProject must succeed. microphone says whether a
// non-empty microphone document and an expected.mic.xml are expected.
struct ProjectCase {
    const char* name;
    bool opens;
    bool microphone;
};

// Each name is a folder under kProjects. Only only_microphone and tracks_array are expected to
// fail to open.
const ProjectCase kProjectCases[] = {
    {"back_to_back", true, false},      {"holes_999999", true, false},     {"holes_1000000", true, false},
    {"lead_hole", true, false},         {"lead_hole_short", true, false},  {"tail_audio_longer", true, false},
    {"tail_video_longer", true, false}, {"tail_short", true, false},       {"playpage", true, false},
    {"missing_file", true, false},      {"trackid_order", true, false},    {"microphone", true, true},
    {"Tom & Jerry", true, false},       {"only_microphone", false, false}, {"tracks_array", false, false},
};

class ProjectFixture : public testing::TestWithParam<ProjectCase> {};

// For each project, the description and microphone text must match the expected files byte for
// byte, and the listed frame sizes must match both the expected lines and the stored choices.
TEST_P(ProjectFixture, DescriptionAndFrameSizes) {
    const ProjectCase& c = GetParam();
    ZDConvertController controller;
    bool opened = controller.OpenProject(ProjectFolder(c.name).c_str(), nullptr);
    ASSERT_EQ(c.opens, opened);
    // A refused project must leave the controller without a session. The rest of the test needs
    // one, so it stops here.
    if (!c.opens) {
        EXPECT_EQ(nullptr, controller.Session());
        return;
    }
    ZDConvertSession* session = controller.Session();
    ASSERT_NE(nullptr, session);
    // The controller that opened the project is the session's delegate, and a freshly opened
    // session starts in SIZE_MODE_OPENED.
    EXPECT_EQ(&controller, ZDConvertSessionTestAccess::Delegate(*session));
    EXPECT_EQ(SIZE_MODE_OPENED, ZDConvertSessionTestAccess::SizeMode(*session));

    std::string xml;
    session->BuildXml(xml);
    EXPECT_EQ(ExpectedText(c.name, "expected.xml"), xml);

    std::string mic;
    // With a null range list the microphone text is built without one. For microphone projects,
    // passing the session's own range list must give the same text. Projects without microphone
    // tracks give an empty string.
    session->BuildMicXml(mic, nullptr);
    if (c.microphone) {
        EXPECT_EQ(ExpectedText(c.name, "expected.mic.xml"), mic);
        std::string micOnRange;
        session->BuildMicXml(micOnRange, ZDConvertSessionTestAccess::RangeList(*session));
        EXPECT_EQ(mic, micOnRange);
    } else {
        EXPECT_EQ("", mic);
    }

    std::deque<std::string> sizes;
    EXPECT_TRUE(controller.ListVideoSizes(session, sizes));
    // The listed sizes are compared in order with the lines of expected.sizes.txt.
    EXPECT_EQ(ExpectedLines(c.name, "expected.sizes.txt"), sizes);
    // Every choice is stored, the 1080p one also when it is not listed.
    EXPECT_EQ(5u, ZDDictionaryGetCount(ZDConvertControllerTestAccess::FrameSizeChoices(controller)));
    ZDPlistHelp choices;
    choices.Attach(ZDConvertControllerTestAccess::FrameSizeChoices(controller), 0);
    for (const std::string& text : sizes) {
        int width = 0, height = 0;
        // Every listed line must parse as two integers, and its stored choice, keyed by the whole
        // line, is "{w, h}". For example, "Video frame size: 1920x1080" maps to "{1920, 1080}".
        ASSERT_EQ(2, sscanf(text.c_str(), "Video frame size: %dx%d", &width, &height)) << text;
        char size[64];
        snprintf(size, sizeof(size), "{%d, %d}", width, height);
        EXPECT_EQ(size, choices.GetString(text.c_str()));
    }
}

// Runs the fixture test once per table entry, named by CaseName.
INSTANTIATE_TEST_SUITE_P(Projects, ProjectFixture, testing::ValuesIn(kProjectCases), CaseName());

// Create takes the Info.plist path directly, without a controller. The five audio tracks must come
// out in the listed order, and only exact type names count.
TEST(ConvertSession, SplitsTracksByExactTypeInTrackIdOrder) {
    std::unique_ptr<ZDConvertSession> session =
        ZDConvertSession::Create((ProjectFolder("trackid_order") + "\\Info.plist").c_str());
    ASSERT_NE(nullptr, session);
    const char* expected[] = {"a0.m4a", "a1.m4a", "a2.m4a", "a3.m4a", "a4.m4a"};
    ASSERT_EQ(5u, ZDArrayGetCount(session->AudioTracks()));
    for (unsigned i = 0; i < 5; i++) {
        ZDPlistHelp track;
        track.Attach(ZDArrayGetObjectAtIndex(session->AudioTracks(), i), 0);
        EXPECT_EQ(expected[i], track.GetString(TRACK_KEY_FILE)) << i;
    }
    EXPECT_EQ(2u, ZDArrayGetCount(session->VideoTracks()));
    EXPECT_EQ(0u, ZDArrayGetCount(session->MicrophoneTracks()));
    // ProjectFolder is the plist's folder without the trailing backslash.
    EXPECT_EQ(ProjectFolder("trackid_order"), session->ProjectFolder());
    // Destroys the first session before the second project is created.
    session.reset();

    // "Audio" differs from "audio" in case only: left out.
    session = ZDConvertSession::Create((ProjectFolder("Tom & Jerry") + "\\Info.plist").c_str());
    ASSERT_NE(nullptr, session);
    EXPECT_EQ(1u, ZDArrayGetCount(session->AudioTracks()));
    session.reset();
}

// Track ids are compared as unsigned values, so -1 ranks above every non-negative id. The
// ascending order is 0 5 7 -1, and the descending order is its reverse.
TEST(ConvertSession, SortsDescendingAndByUnsignedTrackId) {
    CFMutableArrayRef list = ZDArrayCreateMutable();
    const long long ids[] = {5, -1, 0, 7};
    for (long long id : ids) {
        CFMutableDictionaryRef track = ZDDictionaryCreateMutable();
        ZDPlistHelp help;
        help.Attach(track, 0);
        help.SetLongLong(id, TRACK_KEY_TRACKID);
        ZDArrayAppendObject(list, track);
        CFRelease(track);
    }
    auto idsOf = [](CFArrayRef sorted) {
        std::string text;
        for (unsigned i = 0; i < ZDArrayGetCount(sorted); i++) {
            ZDPlistHelp help;
            help.Attach(ZDArrayGetObjectAtIndex(sorted, i), 0);
            text += std::to_string(help.GetLongLong(TRACK_KEY_TRACKID)) + " ";
        }
        return text;
    };
    CFRef<CFMutableArrayRef> ascending = SortTracksByTrackId(list, false);
    CFRef<CFMutableArrayRef> descending = SortTracksByTrackId(list, true);
    EXPECT_EQ("0 5 7 -1 ", idsOf(ascending));
    EXPECT_EQ("-1 7 5 0 ", idsOf(descending));
    // A null list yields a result with no entries.
    CFRef<CFMutableArrayRef> none = SortTracksByTrackId(nullptr, false);
    EXPECT_EQ(0u, ZDArrayGetCount(none));
    CFRelease(list);
}

// ArrayItemAt returns an item only for an in-range index into an array. Past the end, -1, a
// dictionary instead of an array, or null all give null.
TEST(ConvertSession, ArrayItemAtChecksTypeAndIndex) {
    CFMutableArrayRef list = ZDArrayCreateMutable();
    CFMutableDictionaryRef item = ZDDictionaryCreateMutable();
    ZDArrayAppendObject(list, item);
    EXPECT_EQ((CFTypeRef)item, ZDConvertSessionTestAccess::ArrayItemAt(list, 0));
    EXPECT_EQ(nullptr, ZDConvertSessionTestAccess::ArrayItemAt(list, 1));
    EXPECT_EQ(nullptr, ZDConvertSessionTestAccess::ArrayItemAt(list, -1));
    EXPECT_EQ(nullptr, ZDConvertSessionTestAccess::ArrayItemAt(item, 0));
    EXPECT_EQ(nullptr, ZDConvertSessionTestAccess::ArrayItemAt(nullptr, 0));
    CFRelease(item);
    CFRelease(list);
}

// Building the documents must read the stored tracks without changing them. Repeated builds give
// identical text, and no offset or total keys are left on the track dictionaries.
TEST(ConvertSession, BuildingTwiceGivesTheSameTextAndLeavesTracksUnchanged) {
    ZDConvertController controller;
    ASSERT_TRUE(controller.OpenProject(ProjectFolder("microphone").c_str(), nullptr));
    ZDConvertSession* session = controller.Session();
    CFDictionaryRef firstAudio = (CFDictionaryRef)ZDArrayGetObjectAtIndex(session->AudioTracks(), 0);
    // A snapshot taken before building, compared with CFEqual afterwards, so any key added or
    // changed on the live track shows up.
    CFDictionaryRef before = CFDictionaryCreateCopy(kCFAllocatorDefault, firstAudio);

    std::string first, mic, second, micSecond;
    session->BuildXml(first);
    session->BuildMicXml(mic, nullptr);
    session->BuildXml(second);
    session->BuildMicXml(micSecond, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(mic, micSecond);
    EXPECT_TRUE(CFEqual(before, firstAudio));
    ZDPlistHelp track;
    track.Attach(firstAudio, 0);
    EXPECT_FALSE(track.HasKey(TRACK_KEY_OFFSET));
    EXPECT_FALSE(track.HasKey(TRACK_KEY_TOTAL));
    CFRelease(before);
}

// Each build writes its audio group's channels, sample rate and format into the session's export
// settings. The values that remain are those of whichever document was built last.
TEST(ConvertSession, AudioGroupsLeaveTheirFormatInExportSettings) {
    ZDConvertController controller;
    ASSERT_TRUE(controller.OpenProject(ProjectFolder("microphone").c_str(), nullptr));
    ZDConvertSession* session = controller.Session();
    ZDPlistHelp settings;
    settings.Attach(ZDConvertSessionTestAccess::ExportSettings(*session), 0);

    std::string xml;
    session->BuildXml(xml);
    // The main document leaves 2 channels, 44100 Hz and AAC.
    EXPECT_EQ(2u, settings.GetULongLong(EXPORT_KEY_CHANNELS));
    EXPECT_EQ(44100u, settings.GetULongLong(EXPORT_KEY_SAMPLE_RATE));
    EXPECT_EQ(AUDIO_FORMAT_AAC, settings.GetULongLong(EXPORT_KEY_FORMAT));
    // The microphone document is built second and leaves the microphone's values.
    session->BuildMicXml(xml, nullptr);
    EXPECT_EQ(1u, settings.GetULongLong(EXPORT_KEY_CHANNELS));
    EXPECT_EQ(48000u, settings.GetULongLong(EXPORT_KEY_SAMPLE_RATE));
    EXPECT_EQ(AUDIO_FORMAT_LPCM, settings.GetULongLong(EXPORT_KEY_FORMAT));

    // The root's "format" is preferred to the piece's own.
    ZDConvertController other;
    ASSERT_TRUE(other.OpenProject(ProjectFolder("Tom & Jerry").c_str(), nullptr));
    ZDPlistHelp otherSettings;
    otherSettings.Attach(ZDConvertSessionTestAccess::ExportSettings(*other.Session()), 0);
    EXPECT_EQ(AUDIO_FORMAT_ALAC, otherSettings.GetULongLong(EXPORT_KEY_FORMAT));
}

TEST(ConvertSession, ExportSizeOverridesTheGroupSizeTruncated) {
    ZDConvertController controller;
    ASSERT_TRUE(controller.OpenProject(ProjectFolder("back_to_back").c_str(), nullptr));
    ZDConvertSession* session = controller.Session();
    ZDPlistHelp settings;
    settings.Attach(ZDConvertSessionTestAccess::ExportSettings(*session), 0);
    // The export width 1280.9 reaches the group line as 1280, truncated rather than rounded, once
    // the session is switched to SIZE_MODE_EXPORT.
    settings.SetFloat(1280.9f, EXPORT_KEY_WIDTH);
    settings.SetFloat(720.0f, EXPORT_KEY_HEIGHT);
    session->SetSizeMode(SIZE_MODE_EXPORT);
    std::string xml;
    session->BuildXml(xml);
    // The height comes from the export settings too, while fps 30 is still the project's own
    // value.
    EXPECT_NE(std::string::npos, xml.find("\t<qzgroup type=\"video\" width=\"1280\" height=\"720\" fps=\"30\" >\r\n"));
}

TEST(ConvertSession, NonAsciiProjectFolderReachesTheDescriptionAsUtf8) {
    // The scratch folder's name is not ASCII, so its ANSI and UTF-8 forms differ.
    testfiles::ScratchFolder project(L"lumo_engine_R\u00e9pertoire");
    std::string plist;
    ASSERT_TRUE(testfiles::ReadFileBytes(testfiles::Wide(ProjectFolder("lead_hole") + "\\Info.plist"), plist));
    // A non-ASCII file name in the property list (UTF-8) is joined without being converted twice.
    size_t at = plist.find("v1.mov");
    ASSERT_NE(std::string::npos, at);
    // Replaces the six bytes of "v1.mov" in the lead_hole list with a UTF-8 file name.
    plist.replace(at, 6, "vid\xC3\xA9o.mov");
    ASSERT_TRUE(testfiles::WriteFileBytes(project.Wide(L"Info.plist"), plist));
    // Files with the listed names are written into the scratch folder with placeholder content.
    ASSERT_TRUE(testfiles::WriteFileBytes(project.Wide(L"vid\u00e9o.mov"), "x"));
    ASSERT_TRUE(testfiles::WriteFileBytes(project.Wide(L"a1.m4a"), "x"));

    ZDConvertController controller;
    // The project is opened through its ANSI path, yet the description must hold the folder in
    // UTF-8 followed by the file name's own UTF-8 bytes.
    ASSERT_TRUE(controller.OpenProject(project.Ansi().c_str(), nullptr));
    std::string xml;
    controller.Session()->BuildXml(xml);
    std::string utf8Folder = project.Utf8();
    // Confirms the UTF-8 form of the folder really contains the non-ASCII character, so the
    // searches below test the conversion.
    ASSERT_NE(std::string::npos, utf8Folder.find("R\xC3\xA9pertoire"));
    EXPECT_NE(std::string::npos, xml.find("file=\"" + utf8Folder + "\\vid\xC3\xA9o.mov\"")) << xml;
    EXPECT_NE(std::string::npos, xml.find("file=\"" + utf8Folder + "\\a1.m4a\"")) << xml;
}

// A project named "Кино" whose Info.plist an editor saved in UTF-16, in
// either byte order, with or without a mark, its declaration rewritten or
// still naming UTF-8 (as Windows Notepad leaves it), or in UTF-8 with a mark
// whatever its declaration names, and with CR LF line ends, gives the
// description of its UTF-8 form: U+041A ("К") holds the byte 0x1A, which no
// longer ends the read. A form the reader refuses (a title "🎬 Стоп" cut in
// two) opens no project.
TEST(ConvertSession, InfoPlistInEveryEncodingGivesTheDescriptionOfItsUtf8Form) {
    using namespace textencodings;
    // The UTF-8 bytes of the project name that the movie file below carries in UTF-16.
    const std::string kino = "\xd0\x9a\xd0\xb8\xd0\xbd\xd0\xbe";
    std::string plist;
    ASSERT_TRUE(testfiles::ReadFileBytes(testfiles::Wide(ProjectFolder("lead_hole") + "\\Info.plist"), plist));
    size_t at = plist.find("v1.mov");
    ASSERT_NE(std::string::npos, at);
    // The movie reference is renamed to match that file.
    plist.replace(at, 6, kino + "-1.mov");
    // Inserts name and title entries just after the seven characters of "<dict>\n", at the top of
    // the root dictionary.
    at = plist.find("<dict>\n");
    ASSERT_NE(std::string::npos, at);
    plist.insert(at + 7, "\t<key>name</key>\n\t<string>" + kino + "</string>\n\t<key>title</key>\n\t<string>" +
                             kWideCharacterText + "</string>\n");

    testfiles::ScratchFolder project(L"lumo_engine_kino");
    ASSERT_TRUE(testfiles::WriteFileBytes(project.Wide(L"\u041a\u0438\u043d\u043e-1.mov"), "x"));
    ASSERT_TRUE(testfiles::WriteFileBytes(project.Wide(L"a1.m4a"), "x"));
    // The description of the project, or "refused" when it does not open.
    auto describe = [&](const std::string& bytes) {
        std::string xml = "refused";
        EXPECT_TRUE(testfiles::WriteFileBytes(project.Wide(L"Info.plist"), bytes));
        ZDConvertController controller;
        if (controller.OpenProject(project.Ansi().c_str(), nullptr))
            controller.Session()->BuildXml(xml);
        return xml;
    };
    // The plain UTF-8 form sets the reference description that every accepted encoding must
    // reproduce exactly.
    std::string utf8Xml = describe(plist);
    EXPECT_NE(std::string::npos, utf8Xml.find("file=\"" + project.Utf8() + "\\" + kino + "-1.mov\"")) << utf8Xml;
    for (const FileEncoding& encoding : kFileEncodings) {
        SCOPED_TRACE(encoding.name);
        // Encodings marked as refusals must not open. All others, after CR LF line ends and
        // re-encoding, must give the UTF-8 description.
        EXPECT_EQ(encoding.refusal ? "refused" : utf8Xml, describe(Encode(WithCrLf(plist), encoding)));
    }
}

// An Info.plist whose text the reader refuses (its title "🎬 Стоп" cut to
// the high surrogate of "🎬", as a truncating tool leaves it in Notepad's
// "Unicode") opens no project and is told in one line on standard output:
// the file, the reader's error and its place. The same file whole opens and
// tells nothing, and so does a project refused for having no tracks.
TEST(ConvertController, RefusedInfoPlistIsToldInOneLine) {
    using namespace textencodings;
    std::string plist;
    ASSERT_TRUE(testfiles::ReadFileBytes(testfiles::Wide(ProjectFolder("lead_hole") + "\\Info.plist"), plist));
    size_t at = plist.find("<dict>\n");
    ASSERT_NE(std::string::npos, at);
    // The title is inserted at the top of the root dictionary. In the cut encoding, that is where
    // the reader stops.
    plist.insert(at + 7, "\t<key>title</key>\n\t<string>" + std::string(kWideCharacterText) + "</string>\n");
    testfiles::ScratchFolder project(L"lumo_engine_refused");
    ASSERT_TRUE(testfiles::WriteFileBytes(project.Wide(L"v1.mov"), "x"));
    ASSERT_TRUE(testfiles::WriteFileBytes(project.Wide(L"a1.m4a"), "x"));
    // A well-formed Notepad "Unicode" list with an empty root dictionary. It reads cleanly but has
    // no tracks.
    testfiles::ScratchFolder noTracks(L"lumo_engine_refused_notracks");
    ASSERT_TRUE(testfiles::WriteFileBytes(noTracks.Wide(L"Info.plist"),
                                          Encode(WithCrLf("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
                                                          "version=\"1.0\">\n<dict/>\n</plist>\n"),
                                                 kNotepadUnicode)));
    // What opening the project tells on standard output.
    auto told = [&](const std::string& folder, bool opens) {
        // Captures standard output into a file for the life of one open, and returns what was
        // printed.
        StdoutCapture capture(project.Wide(L"stdout.txt"));
        ZDConvertController controller;
        EXPECT_EQ(opens, controller.OpenProject(folder.c_str(), nullptr)) << folder;
        return capture.Text();
    };
    ASSERT_TRUE(testfiles::WriteFileBytes(project.Wide(L"Info.plist"), Encode(WithCrLf(plist), kNotepadUnicodeCut)));
    // The refusal line names the full Info.plist path, the reader's message, and the line and
    // column where reading stopped.
    EXPECT_EQ(told(project.Ansi(), false), "refused " + project.Ansi() +
                                               "\\Info.plist: Ill-formed UTF-16: lone high surrogate D83C at line 6, "
                                               "column 10\n");
    ASSERT_TRUE(testfiles::WriteFileBytes(project.Wide(L"Info.plist"), Encode(WithCrLf(plist), kNotepadUnicode)));
    // A whole file and a project refused only for lacking tracks both print nothing.
    EXPECT_EQ(told(project.Ansi(), true), "");
    EXPECT_EQ(told(noTracks.Ansi(), false), "");
}

// Each failing open follows a successful open and a size listing. This shows that a failure drops
// the previous session and clears its frame size choices instead of keeping them.
TEST(ConvertController, FailedOpensLeaveNoProject) {
    testfiles::ScratchFolder garbage(L"lumo_engine_garbage");
    ASSERT_TRUE(testfiles::WriteFileBytes(garbage.Wide(L"Info.plist"), "this is not a property list"));
    testfiles::ScratchFolder noTracks(L"lumo_engine_notracks");
    ASSERT_TRUE(
        testfiles::WriteFileBytes(noTracks.Wide(L"Info.plist"),
                                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                                  "\t<key>format</key>\n\t<integer>1</integer>\n</dict>\n</plist>\n"));
    testfiles::ScratchFolder empty(L"lumo_engine_empty");

    // Failing folders: unparsable text, a list with no tracks, a folder with no Info.plist, the
    // two fixture refusals, and a folder that does not exist.
    const std::string failing[] = {garbage.Ansi(),
                                   noTracks.Ansi(),
                                   empty.Ansi(),
                                   ProjectFolder("only_microphone"),
                                   ProjectFolder("tracks_array"),
                                   ProjectFolder("no_such_project")};
    for (const std::string& folder : failing) {
        ZDConvertController controller;
        ASSERT_TRUE(controller.OpenProject(ProjectFolder("lead_hole").c_str(), nullptr));
        std::deque<std::string> sizes;
        // Fills the frame size choices, so the later count of zero shows they were cleared.
        controller.ListVideoSizes(controller.Session(), sizes);
        EXPECT_FALSE(controller.OpenProject(folder.c_str(), nullptr)) << folder;
        EXPECT_EQ(nullptr, controller.Session()) << folder;
        EXPECT_EQ(0u, ZDDictionaryGetCount(ZDConvertControllerTestAccess::FrameSizeChoices(controller))) << folder;
    }
    // Create refuses both a null path and an empty one.
    EXPECT_EQ(nullptr, ZDConvertSession::Create(nullptr));
    EXPECT_EQ(nullptr, ZDConvertSession::Create(""));
}

TEST(ConvertController, SecondOpenLeavesOnlyTheSecondProject) {
    ZDConvertController controller;
    ASSERT_TRUE(controller.OpenProject(ProjectFolder("lead_hole").c_str(), nullptr));
    // A trailing backslash is joined with Info.plist through one backslash.
    ASSERT_TRUE(controller.OpenProject((ProjectFolder("playpage") + "\\").c_str(), nullptr));
    EXPECT_EQ(ProjectFolder("playpage") + "\\Info.plist", controller.Session()->InfoPlistPath());
    // The open session is the second project, which has three video tracks.
    EXPECT_EQ(3u, ZDArrayGetCount(controller.Session()->VideoTracks()));

    // While an export runs, the open project stays as it is.
    ZDConvertSession* open = controller.Session();
    // Marks the controller as converting. OpenProject must then fail, and CloseProject must leave
    // the same session in place.
    ZDConvertControllerTestAccess::Flags(controller) |= CONVERT_FLAG_CONVERTING;
    EXPECT_FALSE(controller.OpenProject(ProjectFolder("lead_hole").c_str(), nullptr));
    controller.CloseProject();
    EXPECT_EQ(open, controller.Session());
    // With the flags cleared, CloseProject releases the session.
    ZDConvertControllerTestAccess::Flags(controller) = 0;

    controller.CloseProject();
    EXPECT_EQ(nullptr, controller.Session());
}

// A session filled by hand: one audio track and one microphone track whose start lies after the
// audio track's end, so the microphone falls outside the range.
TEST(ConvertSession, MicrophoneOutsideTheRangeGivesNoMicrophoneDocument) {
    ZDConvertSession session;
    ZDConvertSessionTestAccess::Init(session, "C:\\Rec\\Info.plist");
    struct {
        CFMutableArrayRef list;
        const char* type;
        unsigned long long start, end;
    } tracks[] = {{ZDConvertSessionTestAccess::AudioTracks(session), "audio", 10000000, 20000000},
                  {ZDConvertSessionTestAccess::MicrophoneTracks(session), "microphone", 30000000, 40000000}};
    for (const auto& t : tracks) {
        CFMutableDictionaryRef track = ZDDictionaryCreateMutable();
        ZDPlistHelp help;
        help.Attach(track, 0);
        help.SetString(t.type, TRACK_KEY_TYPE);
        help.SetString("%@", TRACK_KEY_FILE);
        help.SetLongLong(1, TRACK_KEY_TRACKID);
        help.SetULongLong(t.start, TRACK_KEY_START);
        help.SetULongLong(t.end, TRACK_KEY_END);
        help.SetULongLong(44100, TRACK_KEY_SAMPLE_RATE);
        help.SetULongLong(2, TRACK_KEY_CHANNELS);
        ZDArrayAppendObject(t.list, track);
        CFRelease(track);
    }
    // Starts non-empty to show that BuildMicXml replaces its output rather than appending to it.
    std::string mic = "stale";
    session.BuildMicXml(mic, nullptr);
    EXPECT_EQ("", mic);
    std::string xml;
    // The main description is still written and holds the audio group.
    session.BuildXml(xml);
    EXPECT_NE(std::string::npos, xml.find("<qzgroup type=\"audio\""));
}

// GetNotifyWindow is overridden to return whatever window the test sets.
class WindowedController : public ZDConvertController {
public:
    HWND window = nullptr;
    HWND GetNotifyWindow() override { return window; }
};

// The base controller has no notify window, so posting returns false.
TEST(ConvertController, PostsOnlyToANotifyWindow) {
    ZDConvertController silent;
    EXPECT_EQ(nullptr, silent.GetNotifyWindow());
    EXPECT_FALSE(silent.PostToNotifyWindow(WM_CONVERT_PROGRESS, 0, 50));

    WindowedController windowed;
    // A message-only STATIC window, parented to HWND_MESSAGE, receives posted messages without
    // being shown. It is created on this thread, so posts to it land in this thread's queue.
    windowed.window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, windowed.window);
    EXPECT_TRUE(windowed.PostToNotifyWindow(WM_CONVERT_PROGRESS, 0, 50));
    MSG msg;
    // PM_REMOVE takes the posted progress message from the queue. Its lParam must carry the 50
    // that was posted.
    ASSERT_TRUE(PeekMessageW(&msg, windowed.window, WM_CONVERT_PROGRESS, WM_CONVERT_PROGRESS, PM_REMOVE));
    EXPECT_EQ(50, msg.lParam);
    DestroyWindow(windowed.window);
}

}  // namespace

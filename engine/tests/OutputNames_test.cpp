// Frame-size fitting, the default output name and the output path rules.

#include <gtest/gtest.h>

#include <stdio.h>

#include <deque>
#include <string>
#include <vector>

#include "core/TrackKeys.h"
#include "core/ZDArray.h"
#include "core/ZDDictionary.h"
#include "core/ZDPlistHelp.h"
#include "engine/FrameSize.h"
#include "engine/ZDConvertController.h"
#include "engine/ZDConvertSession.h"
#include "engine/tests/ZDConvertSessionTestAccess.h"
#include "tests/support/ZDConvertControllerTestAccess.h"

namespace {

// The folder that holds the projects opened below; an empty output folder is replaced by this one,
// as the last NamesAndFolders case shows.
const std::string kProjects = std::string(LUMO_TEST_DIR) + "\\tests\\projects";

// Each case fits width x height into the 720p or 1080p box with the given limit. Worked: 886x1920
// in the 720p box scales by 720/1920 = 0.375 to 332.25 x 720, kept as 332; in the 1080p box by
// 1080/1920 = 0.5625 to 498.375, kept as 498. 1920x1080 in the 720p box scales by 2/3 to 1280x720.
TEST(FrameSize, FitsIntoTheBoxes) {
    struct {
        bool box1080;
        float width, height, limit;
        float fittedWidth, fittedHeight;
    } cases[] = {
        {false, 1280, 720, 720, 1280, 720},   {false, 1920, 1080, 1080, 1280, 720},
        {true, 1920, 1080, 1080, 1920, 1080}, {false, 886, 1920, 1920, 332, 720},  // scale 0.375
        {true, 886, 1920, 1920, 498, 1080},                                        // 498.375
        {false, 1281, 721, 721, 1278, 720},   // 1279.22 rounds to odd 1279, made even
        {false, 1280, 720, 1280, 1280, 720},  // limit above the box: the box height
        {true, 1280, 720, 1280, 1280, 1080},  {false, 640, 360, 480, 640, 480},  // below the limit: the limit
    };
    for (const auto& c : cases) {
        ZDSize size =
            c.box1080 ? FitFrameSize1080p(c.width, c.height, c.limit) : FitFrameSize720p(c.width, c.height, c.limit);
        EXPECT_EQ(c.fittedWidth, size.width) << c.width << "x" << c.height;
        EXPECT_EQ(c.fittedHeight, size.height) << c.width << "x" << c.height;
    }
    // Halves round away from zero on both signs: 2.5 gives 3 and -2.5 gives -3, where
    // round-half-to-even would give 2 and -2.
    EXPECT_EQ(3.0, RoundHalfAwayFromZero(2.5));
    EXPECT_EQ(-3.0, RoundHalfAwayFromZero(-2.5));
    EXPECT_EQ(2.0, RoundHalfAwayFromZero(2.4));
    // 0.375 equals 720/1920; the width ratio 1280/886, about 1.44, is the larger one.
    EXPECT_FLOAT_EQ(0.375f, FrameScaleFactor(886, 1920, 1280, 720));
}

// With no session the call fails and leaves the list as it was; with a session that has no video
// tracks it also fails, but replaces the list with one message and stores no size choices.
TEST(FrameSize, NoProjectOrNoVideo) {
    ZDConvertController controller;
    std::deque<std::string> list = {"kept"};
    EXPECT_FALSE(controller.ListVideoSizes(nullptr, list));
    EXPECT_EQ(std::deque<std::string>{"kept"}, list);

    ZDConvertSession session;
    ZDConvertSessionTestAccess::Init(session, "C:\\Rec\\Info.plist");
    EXPECT_FALSE(controller.ListVideoSizes(&session, list));
    EXPECT_EQ(std::deque<std::string>{"not has video file"}, list);
    EXPECT_EQ(0u, ZDDictionaryGetCount(ZDConvertControllerTestAccess::FrameSizeChoices(controller)));
}

// Each case builds video tracks on a fresh session and checks the four listed texts in order, plus
// a fifth 1080p choice that is stored but never listed. The original-pixels size takes the widest
// width and the tallest height: 720x1280 with 1280x720 gives 1280x1280. The 720p text comes last
// unless the widest track is under 720 high.
TEST(FrameSize, ChoiceListOrderAndStoredSizes) {
    struct Track {
        float width, height;
    };
    struct {
        std::vector<Track> tracks;
        std::deque<std::string> list;
        const char* unlisted1080p;  // stored but not listed, or nullptr
    } cases[] = {
        // Widest ties go to the later track; its height below 720 puts the 720p text first,
        // and the 720p height follows the tallest track.
        {{{1280, 720}, {1280, 600}},
         {"Video frame size: 1280x720 (normal 720p pixels)", "Video frame size: 1280x600 (access horizontal pixels)",
          "Video frame size: 1280x720 (access vertical pixels)", "Video frame size: 1280x720 (access original pixels)"},
         "Video frame size: 1280x720 (normal 1080p pixels)"},
        {{{640, 360}},
         {"Video frame size: 640x360 (normal 720p pixels)", "Video frame size: 640x360 (access horizontal pixels)",
          "Video frame size: 640x360 (access vertical pixels)", "Video frame size: 640x360 (access original pixels)"},
         "Video frame size: 640x360 (normal 1080p pixels)"},
        {{{720, 1280}, {1280, 720}},
         {"Video frame size: 1280x720 (access horizontal pixels)",
          "Video frame size: 720x1280 (access vertical pixels)", "Video frame size: 1280x1280 (access original pixels)",
          "Video frame size: 1280x720 (normal 720p pixels)"},
         "Video frame size: 1280x1080 (normal 1080p pixels)"},
        {{{886, 1920}},
         {"Video frame size: 886x1920 (access horizontal pixels)",
          "Video frame size: 886x1920 (access vertical pixels)", "Video frame size: 886x1920 (access original pixels)",
          "Video frame size: 332x720 (normal 720p pixels)"},
         "Video frame size: 498x1080 (normal 1080p pixels)"},
    };
    for (const auto& c : cases) {
        ZDConvertSession session;
        ZDConvertSessionTestAccess::Init(session, "C:\\Rec\\Info.plist");
        // Track ids count up from 1 in the order the tracks are added.
        long long id = 1;
        for (const Track& t : c.tracks) {
            CFMutableDictionaryRef track = ZDDictionaryCreateMutable();
            ZDPlistHelp help;
            help.Attach(track, 0);
            help.SetString("video", TRACK_KEY_TYPE);
            help.SetLongLong(id++, TRACK_KEY_TRACKID);
            help.SetFloat(t.width, TRACK_KEY_WIDTH);
            help.SetFloat(t.height, TRACK_KEY_HEIGHT);
            ZDArrayAppendObject(ZDConvertSessionTestAccess::VideoTracks(session), track);
            CFRelease(track);
        }
        ZDConvertController controller;
        // Seeded with a stale entry to show that the call replaces the list rather than adding to
        // it.
        std::deque<std::string> list = {"stale"};
        EXPECT_TRUE(controller.ListVideoSizes(&session, list));
        EXPECT_EQ(c.list, list) << c.list.front();
        ZDPlistHelp choices;
        choices.Attach(ZDConvertControllerTestAccess::FrameSizeChoices(controller), 0);
        // Five stored choices: the four listed texts and the unlisted 1080p one, each text
        // distinct.
        EXPECT_EQ(5u, ZDDictionaryGetCount(ZDConvertControllerTestAccess::FrameSizeChoices(controller)))
            << c.list.front();
        int width = 0, height = 0;
        // The stored value is the size written as "{width, height}", rebuilt here from the choice
        // text: "498x1080" gives "{498, 1080}".
        ASSERT_EQ(2, sscanf(c.unlisted1080p, "Video frame size: %dx%d", &width, &height));
        char size[64];
        snprintf(size, sizeof(size), "{%d, %d}", width, height);
        EXPECT_EQ(size, choices.GetString(c.unlisted1080p)) << c.unlisted1080p;
        // The window asks for a choice's size by its text.
        ZDSize asked = controller.FrameSizeOfChoice(c.unlisted1080p);
        EXPECT_EQ((float)width, asked.width) << c.unlisted1080p;
        EXPECT_EQ((float)height, asked.height) << c.unlisted1080p;
        // A text that is not among the stored choices gives a zero size.
        ZDSize unknown = controller.FrameSizeOfChoice("Video frame size: 10x10 (access original pixels)");
        EXPECT_EQ(0.0f, unknown.width);
        EXPECT_EQ(0.0f, unknown.height);
    }
}

// Without an open project there is no default name and no path, and the folder and name passed in
// are left as they were.
TEST(OutputNames, NothingWithoutAProject) {
    ZDConvertController controller;
    std::string folder = "C:\\Out", name = "movie";
    EXPECT_EQ("", controller.DefaultOutputName());
    EXPECT_EQ("", controller.MakeOutputPath(folder, name));
    EXPECT_EQ("C:\\Out", folder);
    EXPECT_EQ("movie", name);
}

TEST(OutputNames, NamesAndFolders) {
    ZDConvertController controller;
    ASSERT_TRUE(controller.OpenProject((kProjects + "\\lead_hole").c_str(), nullptr));
    // The default name is the project folder's name with ".export.mp4" added.
    EXPECT_EQ("lead_hole.export.mp4", controller.DefaultOutputName());

    // The rules the cases trace: a name with no extension or only a trailing dot gets ".mp4";
    // ".mp4" in any letter case is kept; any other extension is kept and ".mp4" added after it; a
    // leading dot becomes an underscore; an empty name takes the default name; an empty folder
    // becomes kProjects (null correctedFolder).
    struct {
        const char* folder;
        const char* name;
        const char* correctedFolder;
        const char* correctedName;
    } cases[] = {
        {"C:\\Out", "movie", "C:\\Out", "movie.mp4"},
        {"C:\\Out", "movie.", "C:\\Out", "movie.mp4"},
        {"C:\\Out", "movie.MP4", "C:\\Out", "movie.MP4"},
        {"C:\\Out", "movie.mp4", "C:\\Out", "movie.mp4"},
        {"C:\\Out", "movie.avi", "C:\\Out", "movie.avi.mp4"},
        {"C:\\Out", ".hidden", "C:\\Out", "_hidden.mp4"},
        {"C:\\Out", ".", "C:\\Out", "_.mp4"},
        {"C:\\Out\\", "movie", "C:\\Out\\", "movie.mp4"},
        {"C:\\Out", "", "C:\\Out", "lead_hole.export.mp4"},
        {"", "movie", nullptr, "movie.mp4"},
    };
    for (const auto& c : cases) {
        std::string folder = c.folder, name = c.name;
        std::string path = controller.MakeOutputPath(folder, name);
        std::string expectedFolder = c.correctedFolder ? c.correctedFolder : kProjects;
        EXPECT_EQ(expectedFolder, folder) << c.name;
        EXPECT_EQ(c.correctedName, name) << c.name;
        std::string separator = expectedFolder.back() == '\\' ? "" : "\\";
        EXPECT_EQ(expectedFolder + separator + c.correctedName, path) << c.name;
    }
}

// A null session fails with the no-audio text; a session without audio tracks succeeds yet gives
// the same text. The description joins its fields with no space between them.
TEST(OutputNames, DescribeAudio) {
    ZDConvertController controller;
    std::string text;
    EXPECT_FALSE(controller.DescribeAudio(nullptr, text));
    EXPECT_EQ("not has audio file", text);

    ASSERT_TRUE(controller.OpenProject((kProjects + "\\holes_1000000").c_str(), nullptr));
    EXPECT_TRUE(controller.DescribeAudio(controller.Session(), text));
    EXPECT_EQ("Audio format=\"alac\"sample_rate=\"48000\"channels=\"1\"", text);

    ZDConvertSession videoOnly;
    ZDConvertSessionTestAccess::Init(videoOnly, "C:\\Rec\\Info.plist");
    EXPECT_TRUE(controller.DescribeAudio(&videoOnly, text));
    EXPECT_EQ("not has audio file", text);
}

}  // namespace

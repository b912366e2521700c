// The description writer's track lines: time texts, the keys each kind needs,
// and attribute escaping.

#include <gtest/gtest.h>

#include <string>

#include "core/TrackKeys.h"
#include "core/ZDPlistHelp.h"
#include "engine/ZDDescriptionWriter.h"
#include "engine/tests/FakeSessionLists.h"
#include "engine/tests/TrackPieces.h"

namespace {

TEST(Description, TimeTexts) {
    FakeSessionLists lists;
    ZDDescriptionWriter writer(lists);
    struct {
        uint64_t offset;
        uint64_t total;
        const char* expected;
    } cases[] = {
        {0, 0, "start=\"0\" end=\"0\""},
        {500, 90061001000ULL, "start=\"00:00:00.000\" end=\"01:01:01.001\""},
        {90000000000ULL, 3723004000ULL, "start=\"01:00:00.000\" end=\"01:02:03.004\""},  // hours wrap at 24
    };
    for (const auto& c : cases) {
        CFMutableDictionaryRef piece = MakePiece(true, {0, 1});
        ZDPlistHelp help;
        help.Attach(piece, 0);
        help.SetULongLong(c.offset, TRACK_KEY_OFFSET);
        help.SetULongLong(c.total, TRACK_KEY_TOTAL);
        std::string line = writer.AudioTrackLine(piece);
        EXPECT_NE(std::string::npos, line.find(std::string("\" ") + c.expected + " />")) << line;
        CFRelease(piece);
    }
}

TEST(Description, TrackLinesNeedEveryKeyOfTheirKind) {
    FakeSessionLists lists;
    lists.projectFolder = "C:\\Rec";
    ZDDescriptionWriter writer(lists);
    CFMutableDictionaryRef video = MakePiece(false, {0, 2 * S});
    EXPECT_NE("", writer.VideoTrackLine(video));
    // A gap record gets its clip when it is written: offset 0, total end - start.
    ZDPlistHelp help;
    help.Attach(video, 0);
    EXPECT_EQ(0u, help.GetULongLong(TRACK_KEY_OFFSET));
    EXPECT_EQ(2 * S, help.GetULongLong(TRACK_KEY_TOTAL));
    EXPECT_EQ("", writer.AudioTrackLine(video));
    help.RemoveKey(TRACK_KEY_FPS);
    EXPECT_EQ("", writer.VideoTrackLine(video));

    CFMutableDictionaryRef audio = MakePiece(true, {0, 2 * S});
    help.Attach(audio, 0);
    help.SetString("AUDIO", TRACK_KEY_TYPE);
    EXPECT_NE("", writer.AudioTrackLine(audio));
    help.RemoveKey(TRACK_KEY_TRACKID);
    EXPECT_EQ("", writer.AudioTrackLine(audio));
    CFRelease(video);
    CFRelease(audio);
}

TEST(Description, AttributesAreEscaped) {
    EXPECT_EQ("a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos;", XmlEscapeAttribute("a & b <c> \"d\" 'e'"));
    EXPECT_EQ("C:\\Rec\\plain.mov", XmlEscapeAttribute("C:\\Rec\\plain.mov"));
}

}  // namespace

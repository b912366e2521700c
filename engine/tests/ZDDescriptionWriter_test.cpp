// The description writer's track lines: time texts, lengths that carry their
// remainder through a group, the keys each kind needs, and attribute escaping.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "core/CFRef.h"
#include "core/TrackKeys.h"
#include "core/ZDArray.h"
#include "core/ZDPlistHelp.h"
#include "engine/ZDDescriptionWriter.h"
#include "engine/ZDTimeline.h"
#include "engine/tests/FakeSessionLists.h"
#include "engine/tests/TrackPieces.h"

namespace {

// One line of a group: a clipped piece of total µs, a gap record of total µs
// (clipped when it is written), or a piece that gives no line.
enum class Line { Piece, Gap, LeftOut };

struct GroupLine {
    Line kind;
    uint64_t total;
};

CFRef<CFMutableArrayRef> MakeGroup(bool audio, const std::vector<GroupLine>& lines) {
    CFRef<CFMutableArrayRef> group(ZDArrayCreateMutable());
    uint64_t at = 10 * S;
    for (const GroupLine& l : lines) {
        CFRef<CFMutableDictionaryRef> piece;
        if (l.kind == Line::Gap) {
            piece = audio ? ZDTimeline::MakeAudioGap(48000, 1, at, at + l.total)
                          : ZDTimeline::MakeVideoGap(640, 480, at, at + l.total);
        } else {
            piece = CFRef<CFMutableDictionaryRef>(MakePiece(audio, {at, at + l.total + 250}));
            ZDPlistHelp help;
            help.Attach(piece, 0);
            help.SetULongLong(250, TRACK_KEY_OFFSET);
            help.SetULongLong(l.total, TRACK_KEY_TOTAL);
            if (l.kind == Line::LeftOut) {
                help.RemoveKey(TRACK_KEY_TRACKID);
            }
        }
        ZDArrayAppendObject(group, piece);
        at += l.total;
    }
    return group;
}

std::vector<std::string> EndTexts(const std::string& group) {
    std::vector<std::string> ends;
    std::regex end("end=\"([^\"]*)\"");
    for (std::sregex_iterator i(group.begin(), group.end(), end), last; i != last; ++i) {
        ends.push_back((*i)[1]);
    }
    return ends;
}

// Each line's "end" is its share of the running sum of the totals written
// before it in its group: (before + total) / 1000 - before / 1000 ms, so that
// every line starts within a millisecond of its place however many come first.
TEST(Description, LengthsCarryTheirRemainderThroughTheGroup) {
    struct {
        const char* name;
        std::vector<GroupLine> lines;
        std::vector<std::string> ends;
    } cases[] = {
        // before: 0, 1999999, 2000000, 3500500 (truncated alone: 1.999, 0.000, 1.500, 1.500)
        {"sub-millisecond parts",
         {{Line::Piece, 1999999}, {Line::Piece, 1}, {Line::Piece, 1500500}, {Line::Piece, 1500500}},
         {"00:00:01.999", "00:00:00.001", "00:00:01.500", "00:00:01.501"}},
        // before: 0, 300, 300, 1000; a zero total keeps "0" and adds nothing.
        {"zero length",
         {{Line::Piece, 300}, {Line::Piece, 0}, {Line::Piece, 700}, {Line::Piece, 1200700}},
         {"00:00:00.000", "0", "00:00:00.001", "00:00:01.200"}},
        // before: 0, 1500600, 3001300 (truncated alone: 1.500, 1.500, 1.999)
        {"gap record between pieces",
         {{Line::Piece, 1500600}, {Line::Gap, 1500700}, {Line::Piece, 1999900}},
         {"00:00:01.500", "00:00:01.501", "00:00:02.000"}},
        // before: 0, 1000600, 1000600: the left-out line adds nothing.
        {"left-out line",
         {{Line::Piece, 1000600}, {Line::LeftOut, 5000500}, {Line::Piece, 1000600}},
         {"00:00:01.000", "00:00:01.001"}},
        {"whole milliseconds",
         {{Line::Piece, 10 * S}, {Line::Gap, 1000}, {Line::Piece, 999000}, {Line::Piece, 3723004000ULL}},
         {"00:00:10.000", "00:00:00.001", "00:00:00.999", "01:02:03.004"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSessionLists lists;
        // One writer for both groups: the audio group starts again from 0.
        ZDDescriptionWriter writer(lists);
        EXPECT_EQ(c.ends, EndTexts(writer.WriteVideoGroups(MakeGroup(false, c.lines))));
        EXPECT_EQ(c.ends, EndTexts(writer.WriteAudioGroups(MakeGroup(true, c.lines))));
    }
}

// The fault the carried remainder mends: 120 pieces of 1.0005 s play for
// 120.060 s, not 120 s (each piece truncated alone would lose 60 ms).
TEST(Description, ManyLengthsAddUpToTheirSum) {
    FakeSessionLists lists;
    ZDDescriptionWriter writer(lists);
    std::string group = writer.WriteVideoGroups(MakeGroup(false, std::vector<GroupLine>(120, {Line::Piece, 1000500})));
    std::vector<std::string> ends = EndTexts(group);
    ASSERT_EQ(120u, ends.size());
    uint64_t ms = 0;
    for (size_t i = 0; i < ends.size(); i++) {
        EXPECT_EQ(i % 2 ? "00:00:01.001" : "00:00:01.000", ends[i]) << i;
        ms += ends[i] == "00:00:01.001" ? 1001 : 1000;
    }
    EXPECT_EQ(120060u, ms);
}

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

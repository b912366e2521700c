// The timeline: its walks (clipping, gap records, lengthened pieces, the tail), its range and the video group size.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TrackKeys.h"
#include "core/ZDArray.h"
#include "core/ZDDictionary.h"
#include "core/ZDPlistHelp.h"
#include "engine/ZDTimeline.h"
#include "engine/tests/CaseName.h"
#include "engine/tests/FakeSessionLists.h"
#include "engine/tests/TrackPieces.h"

namespace {

// Builds a track list holding one piece dictionary per Piece, in the given order, so each case
// controls the order the walk sees. Each piece's creation reference is released once it is
// appended, and the caller releases the returned list.
CFMutableArrayRef MakeList(bool audio, const std::vector<Piece>& pieces) {
    CFMutableArrayRef list = ZDArrayCreateMutable();
    for (const Piece& p : pieces) {
        CFMutableDictionaryRef piece = MakePiece(audio, p);
        ZDArrayAppendObject(list, piece);
        CFRelease(piece);
    }
    return list;
}

// A range record is a dictionary with just a start and an end; the caller owns and releases it.
CFMutableDictionaryRef MakeRange(uint64_t start, uint64_t end) {
    CFMutableDictionaryRef range = ZDDictionaryCreateMutable();
    ZDPlistHelp help;
    help.Attach(range, 0);
    help.SetULongLong(start, TRACK_KEY_START);
    help.SetULongLong(end, TRACK_KEY_END);
    return range;
}

// "P<offset>+<total>" for a clipped piece, "G<start>-<end>" for a gap record.
std::string Describe(CFArrayRef result) {
    std::string text;
    // Each record is classed by its track id. Either gap id makes a gap record, which must carry
    // no offset and is written with its start and end. Any other id is a clipped piece, written
    // with its offset and total.
    for (unsigned i = 0; i < ZDArrayGetCount(result); i++) {
        ZDPlistHelp help;
        help.Attach(ZDArrayGetObjectAtIndex(result, i), 0);
        // The space goes only between records, so the text matches the expected strings exactly.
        if (!text.empty()) {
            text += " ";
        }
        // Appended piece by piece: "G" + a temporary string makes GCC 12
        // report an overlapping copy that cannot happen (-Wrestrict).
        long long id = help.GetLongLong(TRACK_KEY_TRACKID);
        if (id == GAP_TRACKID_BLACK_VIDEO || id == GAP_TRACKID_SILENT_AUDIO) {
            EXPECT_FALSE(help.HasKey(TRACK_KEY_OFFSET));
            text += "G";
            text += std::to_string(help.GetULongLong(TRACK_KEY_START));
            text += "-";
            text += std::to_string(help.GetULongLong(TRACK_KEY_END));
        } else {
            text += "P";
            text += std::to_string(help.GetULongLong(TRACK_KEY_OFFSET));
            text += "+";
            text += std::to_string(help.GetULongLong(TRACK_KEY_TOTAL));
        }
    }
    return text;
}

// One walk case. The name doubles as the test name and the failure note, audio selects the audio
// or the video walk, and range holds the window's start and end in a Piece. Pieces is the track
// list in order, and expected is the Describe text of the result.
struct WalkCase {
    const char* name;
    bool audio;
    Piece range;
    std::vector<Piece> pieces;
    const char* expected;
};

// The largest signed 64-bit value. One case starts a piece exactly here and ends it a few units
// later, still within uint64_t, and expects the walk to leave that piece out.
const uint64_t kLimit = 0x7FFFFFFFFFFFFFFFULL;

// Offsets say how far into a piece its clip begins, and totals how long the clip runs, lengthening
// included. In the straddling audio case the piece from 8 * S to 12 * S meets the range start at
// 10 * S, so its clip starts 2000000 in. The hole up to the next piece at 12500000 is under a
// second, so the total runs on to there, 2500000 in all. A hole or audio tail of a second or more
// becomes a gap record, while the video tail case is lengthened instead.
const WalkCase kWalkCases[] = {
    {"audio lead hole of a second", true, {0, 10 * S}, {{1 * S, 10 * S}}, "G0-1000000 P0+9000000"},
    // Every hole before the first piece is a gap record: nothing before it can be lengthened.
    {"audio lead hole under a second", true, {0, 10 * S}, {{999999, 10 * S}}, "G0-999999 P0+9000001"},
    {"video lead hole under a second", false, {0, 10 * S}, {{500000, 10 * S}}, "G0-500000 P0+9500000"},
    {"hole under a second before the first piece used",
     false,
     {10 * S, 20 * S},
     {{2 * S, 5 * S}, {10500000, 20 * S}},
     "G10000000-10500000 P0+9500000"},
    {"audio hole under a second lengthens the piece before",
     true,
     {0, 10 * S},
     {{0, 5 * S}, {6 * S - 1, 10 * S}},
     "P0+5999999 P0+4000001"},
    {"audio hole of a second",
     true,
     {0, 10 * S},
     {{0, 5 * S}, {6 * S, 10 * S}},
     "P0+5000000 G5000000-6000000 P0+4000000"},
    {"video hole under a second lengthens the piece before",
     false,
     {0, 10 * S},
     {{0, 5 * S}, {6 * S - 1, 10 * S}},
     "P0+5999999 P0+4000001"},
    {"back-to-back pieces leave no hole", false, {0, 10 * S}, {{0, 5 * S}, {5 * S, 10 * S}}, "P0+5000000 P0+5000000"},
    {"video hole of a second",
     false,
     {0, 10 * S},
     {{0, 5 * S}, {6 * S, 10 * S}},
     "P0+5000000 G5000000-6000000 P0+4000000"},
    {"audio tail of a second", true, {0, 10 * S}, {{0, 9 * S}}, "P0+9000000 G9000000-10000000"},
    {"audio tail under a second", true, {0, 10 * S}, {{0, 9 * S + 1}}, "P0+9000001"},
    {"video tail lengthens the last piece", false, {0, 10 * S}, {{0, 8 * S}}, "P0+10000000"},
    {"piece inside the previous one is dropped",
     true,
     {0, 20 * S},
     {{0, 10 * S}, {2 * S, 5 * S}, {12 * S, 20 * S}},
     "P0+10000000 G10000000-12000000 P0+8000000"},
    {"audio hole after a zero-length piece",
     true,
     {0, 10 * S},
     {{0, 4 * S}, {4 * S, 4 * S}, {4500000, 10 * S}},
     "P0+4000000 P0+500000 P0+5500000"},
    {"video hole under a second after a zero-length piece",
     false,
     {0, 10 * S},
     {{0, 4 * S}, {4 * S, 4 * S}, {4500000, 10 * S}},
     "P0+4000000 P0+500000 P0+5500000"},
    {"video hole of a second after a zero-length piece",
     false,
     {0, 10 * S},
     {{0, 4 * S}, {4 * S, 4 * S}, {6 * S, 10 * S}},
     "P0+4000000 P0+0 G4000000-6000000 P0+4000000"},
    {"audio hole of a second after a zero-length piece",
     true,
     {0, 10 * S},
     {{0, 4 * S}, {4 * S, 4 * S}, {5500000, 10 * S}},
     "P0+4000000 P0+0 G4000000-5500000 P0+4500000"},
    {"first piece ending before its start",
     true,
     {0, 10 * S},
     {{5 * S, 3 * S}, {5 * S, 10 * S}},
     "G0-5000000 P0+0 P0+5000000"},
    {"start at the limit is ignored, also as the last piece",
     true,
     {0, kLimit + 10},
     {{0, 5 * S}, {kLimit, kLimit + 5}},
     "P0+5000000"},
    // An overlapping piece starts where the previous one ended.
    {"overlapping piece is trimmed at the head",
     true,
     {0, 20 * S},
     {{0, 10 * S}, {5 * S, 20 * S}},
     "P0+10000000 P5000000+10000000"},
    {"overlapping video piece is trimmed at the head",
     false,
     {0, 20 * S},
     {{0, 10 * S}, {9950000, 15 * S}, {15050000, 20 * S}},
     "P0+10000000 P50000+5050000 P0+4950000"},
    {"overlap with a piece that ends after the range uses nothing",
     true,
     {0, 10 * S},
     {{0, 12 * S}, {5 * S, 15 * S}},
     "P0+10000000 P7000000+0"},
    {"overlap with a piece before the range is trimmed at the range",
     true,
     {10 * S, 20 * S},
     {{2 * S, 11 * S}, {6 * S, 20 * S}},
     "P8000000+1000000 P5000000+9000000"},
    {"piece ending with the previous one is kept",
     true,
     {0, 10 * S},
     {{0, 10 * S}, {5 * S, 10 * S}},
     "P0+10000000 P0+5000000"},
    // Holes are measured inside the range only.
    {"hole after a piece before the range starts at the range",
     true,
     {10 * S, 20 * S},
     {{2 * S, 5 * S}, {12 * S, 20 * S}},
     "G10000000-12000000 P0+8000000"},
    {"piece straddling the range start is clipped, no lead hole",
     true,
     {10 * S, 20 * S},
     {{8 * S, 12 * S}, {12500000, 20 * S}},
     "P2000000+2500000 P0+7500000"},
    {"video piece straddling the range start",
     false,
     {10 * S, 20 * S},
     {{8 * S, 12 * S}, {14 * S, 20 * S}},
     "P2000000+2000000 G12000000-14000000 P0+6000000"},
    {"pieces wholly outside the range are left out",
     true,
     {10 * S, 20 * S},
     {{2 * S, 5 * S}, {10 * S, 20 * S}, {25 * S, 30 * S}},
     "P0+10000000"},
};

// Each row of kWalkCases becomes its own test, and CaseName, given as the name generator, derives
// the test's name from the row.
class Walk : public testing::TestWithParam<WalkCase> {};

TEST_P(Walk, Clips) {
    const WalkCase& c = GetParam();
    CFMutableDictionaryRef range = MakeRange(c.range.start, c.range.end);
    CFMutableArrayRef list = MakeList(c.audio, c.pieces);
    // The row's audio flag picks the walk. The result is held by a CFRef, while range and list are
    // made here and released by hand at the end.
    CFRef<CFMutableArrayRef> result =
        c.audio ? ZDTimeline::ClipAudioSections(range, list) : ZDTimeline::ClipVideoSections(range, list);
    // The expected text comes first so that a failure prints the wanted text, followed by the case
    // name.
    EXPECT_EQ(c.expected, Describe(result)) << c.name;
    // The list's own dictionaries are never changed.
    for (unsigned i = 0; i < ZDArrayGetCount(list); i++) {
        ZDPlistHelp help;
        help.Attach(ZDArrayGetObjectAtIndex(list, i), 0);
        // No input piece gains a total, so the totals in the result were written to dictionaries
        // other than the ones passed in.
        EXPECT_FALSE(help.HasKey(TRACK_KEY_TOTAL));
    }
    CFRelease(list);
    CFRelease(range);
}

INSTANTIATE_TEST_SUITE_P(Timeline, Walk, testing::ValuesIn(kWalkCases), CaseName());

// Each list's only piece starts after the range start, so each walk's first record is the lead gap
// record, whose fields are read here.
TEST(Timeline, GapRecordsTakeTheFormatOfTheirPiece) {
    CFMutableDictionaryRef range = MakeRange(0, 10 * S);
    CFMutableArrayRef audio = MakeList(true, {{2 * S, 10 * S}});
    CFMutableArrayRef video = MakeList(false, {{2 * S, 10 * S}});
    CFRef<CFMutableArrayRef> silent = ZDTimeline::ClipAudioSections(range, audio);
    CFRef<CFMutableArrayRef> black = ZDTimeline::ClipVideoSections(range, video);

    ZDPlistHelp gap;
    gap.Attach(ZDArrayGetObjectAtIndex(silent, 0), 0);
    EXPECT_EQ("audio", gap.GetString(TRACK_KEY_TYPE));
    EXPECT_EQ("Mirroring", gap.GetString(TRACK_KEY_CLASS));
    EXPECT_EQ("%@", gap.GetString(TRACK_KEY_FILE));
    EXPECT_EQ(-2, gap.GetLongLong(TRACK_KEY_TRACKID));
    EXPECT_EQ(48000u, gap.GetULongLong(TRACK_KEY_SAMPLE_RATE));
    EXPECT_EQ(1u, gap.GetULongLong(TRACK_KEY_CHANNELS));
    EXPECT_EQ(30u, gap.GetULongLong(TRACK_KEY_FPS));

    gap.Attach(ZDArrayGetObjectAtIndex(black, 0), 0);
    EXPECT_EQ("video", gap.GetString(TRACK_KEY_TYPE));
    EXPECT_EQ(-1, gap.GetLongLong(TRACK_KEY_TRACKID));
    EXPECT_EQ(640.0f, gap.GetFloat(TRACK_KEY_WIDTH));
    EXPECT_EQ(480.0f, gap.GetFloat(TRACK_KEY_HEIGHT));
    // The video gap runs from the range start, 0, to where the piece begins, so its end is the
    // piece's start.
    EXPECT_EQ(0u, gap.GetULongLong(TRACK_KEY_START));
    EXPECT_EQ(2 * S, gap.GetULongLong(TRACK_KEY_END));
    for (CFTypeRef object : {(CFTypeRef)range, (CFTypeRef)audio, (CFTypeRef)video}) {
        CFRelease(object);
    }
}

TEST(Timeline, RangeRunsFromTheFirstStartToTheLastEnd) {
    // The lists are taken in "trackid" order: first start and last end, not extremes.
    CFMutableArrayRef video = MakeList(false, {{5 * S, 9 * S}, {3 * S, 7 * S}});
    // Video's first start is 5 * S and its last end 7 * S, and audio's are 4 * S and 8 * S. The
    // range takes the earlier first start and the later last end, 4 * S to 8 * S, even though
    // video's second piece starts at 3 * S.
    CFMutableArrayRef audio = MakeList(true, {{4 * S, 6 * S}, {6 * S, 8 * S}});
    CFMutableArrayRef empty = ZDArrayCreateMutable();
    CFRef<CFMutableArrayRef> range = ZDTimeline::ComputeRange(video, audio);
    ASSERT_EQ(1u, ZDArrayGetCount(range));
    ZDPlistHelp record;
    record.Attach(ZDArrayGetObjectAtIndex(range, 0), 0);
    EXPECT_EQ(4 * S, record.GetULongLong(TRACK_KEY_START));
    EXPECT_EQ(8 * S, record.GetULongLong(TRACK_KEY_END));
    // Two empty lists give no record at all: the result is a null list, not an empty one.
    EXPECT_EQ(nullptr, ZDTimeline::ComputeRange(empty, empty).get());

    // A third list running from 1 * S to 20 * S widens the combined range to its own bounds on
    // both sides.
    CFMutableArrayRef microphone = MakeList(true, {{1 * S, 20 * S}});
    CFRef<CFMutableArrayRef> all = ZDTimeline::ComputeRangeAll(video, audio, microphone);
    record.Attach(ZDArrayGetObjectAtIndex(all, 0), 0);
    EXPECT_EQ(1 * S, record.GetULongLong(TRACK_KEY_START));
    EXPECT_EQ(20 * S, record.GetULongLong(TRACK_KEY_END));
    for (CFTypeRef object : {(CFTypeRef)video, (CFTypeRef)audio, (CFTypeRef)empty, (CFTypeRef)microphone}) {
        CFRelease(object);
    }
}

TEST(Timeline, GroupsAreLaidOnEveryRangeOfTheRangeList) {
    FakeSessionLists lists;
    // The timeline writes its range list and its two group lists into the fake, which the test
    // then reads directly.
    ZDTimeline timeline(lists);
    CFMutableArrayRef audio = MakeList(true, {{0, 4 * S}, {6 * S, 10 * S}});
    CFMutableArrayRef video = MakeList(false, {{0, 10 * S}});
    // The range list is filled once and then kept.
    timeline.FillRangeList(video, audio);
    CFMutableArrayRef later = MakeList(true, {{20 * S, 30 * S}});
    // This second fill, from a list lying wholly later, leaves the single range from the first
    // fill in place.
    timeline.FillRangeList(later, later);
    ASSERT_EQ(1u, ZDArrayGetCount(lists.ranges));
    // Each range's walks are appended to the groups in the order of the ranges.
    ZDArrayAppendObject(lists.ranges, CFRef<CFMutableDictionaryRef>(MakeRange(6 * S, 10 * S)));
    // The first range, 0 to 10 * S from the fill, gives audio P0+4000000 G4000000-6000000
    // P0+4000000 and video P0+10000000. The added range, 6 * S to 10 * S, leaves out the audio
    // piece that ends at 4 * S and clips the video piece 6000000 in, and those records follow.
    timeline.BuildGroups(video, audio);
    EXPECT_EQ("P0+4000000 G4000000-6000000 P0+4000000 P0+4000000", Describe(lists.audioGroups));
    EXPECT_EQ("P0+10000000 P6000000+4000000", Describe(lists.videoGroups));
    for (CFTypeRef object : {(CFTypeRef)audio, (CFTypeRef)video, (CFTypeRef)later}) {
        CFRelease(object);
    }
}

TEST(Timeline, VideoGroupSizeBySizeMode) {
    FakeSessionLists lists;
    ZDTimeline timeline(lists);
    CFMutableArrayRef list = ZDArrayCreateMutable();
    const float sizes[][2] = {{1280, 720}, {720, 1280}};
    for (const auto& size : sizes) {
        // The two pieces have the same sides turned, 1280 by 720 and 720 by 1280, so each mode
        // gives a different answer.
        CFRef<CFMutableDictionaryRef> piece = ZDTimeline::MakeVideoGap(size[0], size[1], 0, 1);
        ZDArrayAppendObject(list, piece);
    }
    struct {
        int mode;
        float width;
        float height;
    } cases[] = {{SIZE_MODE_OPENED, 1280, 720}, {SIZE_MODE_TALLEST, 720, 1280}, {SIZE_MODE_EXPORT, 1280, 1280}};
    for (const auto& c : cases) {
        // The mode is read from the shared lists on each call, so one timeline serves all three
        // cases.
        lists.sizeMode = c.mode;
        ZDSize size = timeline.VideoGroupSize(list);
        EXPECT_EQ(c.width, size.width) << c.mode;
        EXPECT_EQ(c.height, size.height) << c.mode;
    }
    CFMutableArrayRef empty = ZDArrayCreateMutable();
    // An empty list gives a zero width, with the mode still set to the last one the loop chose.
    EXPECT_EQ(0.0f, timeline.VideoGroupSize(empty).width);
    CFRelease(empty);
    CFRelease(list);
}

}  // namespace

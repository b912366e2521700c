// The timeline: its range, the pieces clipped to it, and gap records for holes.
// All times are unsigned 64-bit microseconds on the recorder's clock.

#include "engine/ZDTimeline.h"

#include <algorithm>
#include <initializer_list>

#include "core/TrackKeys.h"
#include "core/ZDArray.h"
#include "core/ZDDictionary.h"
#include "core/ZDPlistHelp.h"
#include "engine/ConvertSessionLists.h"
#include "engine/FrameSize.h"
#include "engine/SizeMode.h"
#include "engine/TrackValues.h"

namespace {

struct Span {
    uint64_t start;
    uint64_t end;
};

Span ReadSpan(CFDictionaryRef dict) {
    return {GetTrackULongLong(dict, TRACK_KEY_START), GetTrackULongLong(dict, TRACK_KEY_END)};
}

// The range over the lists, from the earliest start of a list's first piece to
// the latest end of a list's last piece (first and last in "trackid" order, not
// the extremes); {2^64 - 1, 0} and false when every list is empty.
bool RangeOver(std::initializer_list<CFArrayRef> lists, Span* range) {
    *range = {UINT64_MAX, 0};
    bool any = false;
    for (CFArrayRef list : lists) {
        unsigned int count = ZDArrayGetCount(list);
        if (count == 0) {
            continue;
        }
        range->start = std::min(range->start,
                                GetTrackULongLong((CFDictionaryRef)ZDArrayGetObjectAtIndex(list, 0), TRACK_KEY_START));
        range->end = std::max(
            range->end, GetTrackULongLong((CFDictionaryRef)ZDArrayGetObjectAtIndex(list, count - 1), TRACK_KEY_END));
        any = true;
    }
    return any;
}

// A new range list holding one range record {start, end}.
CFRef<CFMutableArrayRef> MakeRangeList(Span span) {
    CFRef<CFMutableDictionaryRef> range(ZDDictionaryCreateMutable());
    ZDPlistHelp help;
    help.Attach(range, 0);
    help.SetULongLong(span.start, TRACK_KEY_START);
    help.SetULongLong(span.end, TRACK_KEY_END);
    CFRef<CFMutableArrayRef> result(ZDArrayCreateMutable());
    ZDArrayAppendObject(result, range);
    return result;
}

// Writes the piece's "offset" and "total" for the part of its span inside the stretch.
void WriteClip(CFMutableDictionaryRef piece, Span span, Span stretch) {
    uint64_t offset = stretch.start > span.start ? stretch.start - span.start : 0;
    uint64_t from = std::max(span.start, stretch.start);
    uint64_t to = std::min(span.end, stretch.end);
    // A piece that ends before it starts plays nothing rather than a wrapped length.
    uint64_t total = to > from ? to - from : 0;
    ZDPlistHelp help;
    help.Attach(piece, 0);
    help.SetULongLong(offset, TRACK_KEY_OFFSET);
    help.SetULongLong(total, TRACK_KEY_TOTAL);
}

// A gap record: the "none" file standing in for a piece of the type from start
// to end at 30 fps; setFormat adds the keys of its kind after the "trackid".
template <typename SetFormat>
CFRef<CFMutableDictionaryRef> MakeGapRecord(const char* type, long long trackid, uint64_t start, uint64_t end,
                                            SetFormat setFormat) {
    CFRef<CFMutableDictionaryRef> gap(ZDDictionaryCreateMutable());
    ZDPlistHelp help;
    help.Attach(gap, 0);
    help.SetString(type, TRACK_KEY_TYPE);
    help.SetString(TRACK_CLASS_MIRRORING, TRACK_KEY_CLASS);
    help.SetString(TRACK_FILE_NONE, TRACK_KEY_FILE);
    help.SetLongLong(trackid, TRACK_KEY_TRACKID);
    setFormat(help);
    help.SetULongLong(start, TRACK_KEY_START);
    help.SetULongLong(end, TRACK_KEY_END);
    help.SetULongLong(30, TRACK_KEY_FPS);
    return gap;
}

void AddToTotal(CFMutableDictionaryRef piece, uint64_t amount) {
    ZDPlistHelp help;
    help.Attach(piece, 0);
    help.SetULongLong(help.GetULongLong(TRACK_KEY_TOTAL) + amount, TRACK_KEY_TOTAL);
}

}  // namespace

CFRef<CFMutableArrayRef> ZDTimeline::ComputeRange(CFArrayRef video, CFArrayRef audio) {
    Span range;
    if (!RangeOver({video, audio}, &range)) {
        return CFRef<CFMutableArrayRef>();
    }
    return MakeRangeList(range);
}

CFRef<CFMutableArrayRef> ZDTimeline::ComputeRangeAll(CFArrayRef video, CFArrayRef audio, CFArrayRef microphone) {
    if (!video && !audio) {
        return CFRef<CFMutableArrayRef>();
    }
    Span range;
    RangeOver({video, audio, microphone}, &range);
    return MakeRangeList(range);
}

void ZDTimeline::FillRangeList(CFArrayRef video, CFArrayRef audio) {
    CFMutableArrayRef rangeList = lists.RangeList();
    if (ZDArrayGetCount(rangeList) != 0) {
        return;
    }
    CFRef<CFMutableArrayRef> range = ComputeRange(video, audio);
    if (range) {
        ZDArrayAppendArray(rangeList, range);
    }
}

void ZDTimeline::BuildGroups(CFArrayRef video, CFArrayRef audio) {
    CFMutableArrayRef rangeList = lists.RangeList();
    unsigned int count = ZDArrayGetCount(rangeList);
    for (unsigned int i = 0; i < count; i++) {
        CFDictionaryRef range = (CFDictionaryRef)ZDArrayGetObjectAtIndex(rangeList, i);
        ZDArrayAppendArray(lists.AudioGroups(), ClipAudioSections(range, audio));
        ZDArrayAppendArray(lists.VideoGroups(), ClipVideoSections(range, video));
    }
}

bool ZDTimeline::ClipSection(CFDictionaryRef range, CFMutableDictionaryRef piece, CFDictionaryRef) {
    if (!piece) {
        return false;
    }
    WriteClip(piece, ReadSpan(piece), ReadSpan(range));
    return true;
}

CFRef<CFMutableDictionaryRef> ZDTimeline::MakeAudioGap(uint64_t sampleRate, uint64_t channels, uint64_t start,
                                                       uint64_t end) {
    return MakeGapRecord(TRACK_TYPE_AUDIO, GAP_TRACKID_SILENT_AUDIO, start, end, [&](ZDPlistHelp& help) {
        help.SetULongLong(sampleRate, TRACK_KEY_SAMPLE_RATE);
        help.SetULongLong(channels, TRACK_KEY_CHANNELS);
    });
}

CFRef<CFMutableDictionaryRef> ZDTimeline::MakeVideoGap(float width, float height, uint64_t start, uint64_t end) {
    return MakeGapRecord(TRACK_TYPE_VIDEO, GAP_TRACKID_BLACK_VIDEO, start, end, [&](ZDPlistHelp& help) {
        help.SetFloat(width, TRACK_KEY_WIDTH);
        help.SetFloat(height, TRACK_KEY_HEIGHT);
    });
}

namespace {

// One walk over a list in "trackid" order: pieces clipped to the range, holes of
// a second or more (and any hole before the first thing used) filled with gap
// records, shorter holes played by the piece before them, overlapping pieces
// trimmed to start where the previous one ended, and the stretch after the last
// piece up to the range's end. Every piece so stays at its recorded time.
class SectionWalk {
public:
    SectionWalk(CFDictionaryRef rangeRecord, bool audioWalk)
        : range(ReadSpan(rangeRecord)), audio(audioWalk), result(ZDArrayCreateMutable()) {}

    CFRef<CFMutableArrayRef> Run(CFArrayRef list) {
        unsigned int count = ZDArrayGetCount(list);
        for (unsigned int i = 0; i < count; i++) {
            CFTypeRef item = ZDArrayGetObjectAtIndex(list, i);
            if (!item || CFGetTypeID(item) != CFDictionaryGetTypeID()) {
                continue;
            }
            CFDictionaryRef piece = (CFDictionaryRef)item;
            Span span = ReadSpan(piece);

            // Outside the range: not used, but it is the previous piece for the next one.
            if (span.end < range.start || span.start > range.end) {
                Remember(span);
                if (span.start > range.end) {
                    break;
                }
                continue;
            }
            if (span.start >= GAP_START_LIMIT) {
                continue;
            }
            // A piece that ends before it starts, or whose length is broken, counts as
            // a piece of zero length at its start.
            bool corrected = false;
            if (span.end < span.start || span.end - span.start >= GAP_START_LIMIT) {
                span.end = span.start;
                corrected = true;
            }
            Span use;
            if (!FillHoleBefore(piece, span, &use)) {
                continue;
            }
            LengthenLastUpTo(span.start);
            AppendClipped(piece, span, corrected, use);
            if (i == count - 1) {
                FillTail(piece, span);
                break;
            }
            Remember(span);
        }
        return std::move(result);
    }

private:
    // The piece becomes the previous one for the next piece.
    void Remember(Span span) {
        previous = span;
        hasPrevious = true;
    }

    // The hole before the piece (whose end is never before its start), by
    // where the piece lies against the previous one. *use receives the stretch
    // the piece is clipped to: the range, or from the previous piece's end on
    // when the piece runs on past it (its head has been played already).
    // false when the piece ends inside the previous one and is dropped.
    bool FillHoleBefore(CFDictionaryRef piece, Span span, Span* use) {
        *use = range;
        if (!hasPrevious) {
            FillLeadHole(piece, span);
            return true;
        }
        if (span.start > previous.end) {
            FillHoleAfterPrevious(piece, span);
            return true;
        }
        // From here the piece starts at or before the previous piece's end.
        if (span.end < previous.end) {
            return false;
        }
        if (span.start < previous.end && span.end > previous.end) {
            // The previous piece's end may lie at or after the range's end:
            // then nothing of this one is used.
            use->start = std::max(range.start, previous.end);
        }
        return true;
    }

    // The first piece of the list: a gap record from the range's start, none
    // for a piece that starts before it.
    void FillLeadHole(CFDictionaryRef piece, Span span) {
        if (span.start > range.start) {
            AppendGap(piece, range.start, span.start);
        }
    }

    // Between the previous piece and one that starts after it: a gap record
    // when the hole (measured inside the range only) is a second or more, or
    // when nothing has been appended yet (there is no piece before it to
    // lengthen). None after a previous piece that ends before it starts.
    void FillHoleAfterPrevious(CFDictionaryRef piece, Span span) {
        if (previous.end < previous.start) {
            return;
        }
        uint64_t holeStart = std::max(range.start, previous.end);
        if (span.start > holeStart && (span.start - holeStart >= GAP_MIN_US || ZDArrayGetCount(result) == 0)) {
            AppendGap(piece, holeStart, span.start);
        }
    }

    // A hole of up to a second before start is played by the element before it,
    // so that what follows stays at its recorded time.
    void LengthenLastUpTo(uint64_t start) {
        CFMutableDictionaryRef last = (CFMutableDictionaryRef)ZDArrayGetLastObject(result);
        if (!last) {
            return;
        }
        uint64_t lastEnd = GetTrackULongLong(last, TRACK_KEY_END);
        if (lastEnd != 0 && lastEnd < start && start - lastEnd <= GAP_MIN_US) {
            AddToTotal(last, start - lastEnd);
        }
    }

    // A copy of the piece (with its corrected end) clipped to the stretch to use.
    void AppendClipped(CFDictionaryRef piece, Span span, bool corrected, Span use) {
        CFRef<CFMutableDictionaryRef> copy(ZDDictionaryCreateMutableCopy(piece));
        if (corrected) {
            ZDPlistHelp help;
            help.Attach(copy, 0);
            help.SetULongLong(span.end, TRACK_KEY_END);
        }
        WriteClip(copy, span, use);
        ZDArrayAppendObject(result, copy);
    }

    // The stretch of a second or more after the last piece: a silent record in
    // the audio, the last piece lengthened in the video.
    void FillTail(CFDictionaryRef piece, Span span) {
        if (!(span.end < range.end && range.end - span.end >= GAP_MIN_US)) {
            return;
        }
        if (audio) {
            AppendGap(piece, span.end, range.end);
            return;
        }
        CFMutableDictionaryRef lastPiece = (CFMutableDictionaryRef)ZDArrayGetLastObject(result);
        uint64_t lastEnd = GetTrackULongLong(lastPiece, TRACK_KEY_END);
        if (lastPiece && lastEnd != 0) {
            AddToTotal(lastPiece, range.end - lastEnd);
        }
    }

    // A gap record from start to end in the format of the piece it stands beside.
    void AppendGap(CFDictionaryRef from, uint64_t start, uint64_t end) {
        CFRef<CFMutableDictionaryRef> gap =
            audio ? ZDTimeline::MakeAudioGap(GetTrackULongLong(from, TRACK_KEY_SAMPLE_RATE),
                                             GetTrackULongLong(from, TRACK_KEY_CHANNELS), start, end)
                  : ZDTimeline::MakeVideoGap(GetTrackFloat(from, TRACK_KEY_WIDTH),
                                             GetTrackFloat(from, TRACK_KEY_HEIGHT), start, end);
        ZDArrayAppendObject(result, gap);
    }

    Span range;  // the range the walk clips to
    bool audio;
    CFRef<CFMutableArrayRef> result;
    // The span of the previous piece of the list, once there is one.
    bool hasPrevious = false;
    Span previous = {0, 0};
};

}  // namespace

CFRef<CFMutableArrayRef> ZDTimeline::ClipAudioSections(CFDictionaryRef range, CFArrayRef list) {
    return SectionWalk(range, true).Run(list);
}

CFRef<CFMutableArrayRef> ZDTimeline::ClipVideoSections(CFDictionaryRef range, CFArrayRef list) {
    return SectionWalk(range, false).Run(list);
}

ZDSize ZDTimeline::VideoGroupSize(CFArrayRef list) {
    FrameSizeScan scan = ScanFrameSizes(list);
    if (scan.count == 0) {
        return ZDSizeMake(0, 0);
    }
    int32_t sizeMode = lists.SizeMode();
    if (sizeMode & SIZE_MODE_OPENED) {
        return scan.widest;
    }
    if (sizeMode & SIZE_MODE_TALLEST) {
        return scan.tallest;
    }
    return scan.largest;
}

bool ZDTimeline::SetDefaultClip(CFMutableDictionaryRef piece) {
    if (!piece) {
        return false;
    }
    ZDPlistHelp help;
    help.Attach(piece, 0);
    if (!help.HasKey(TRACK_KEY_OFFSET)) {
        help.SetULongLong(0, TRACK_KEY_OFFSET);
    }
    if (!help.HasKey(TRACK_KEY_TOTAL)) {
        Span s = ReadSpan(piece);
        help.SetULongLong(s.end > s.start ? s.end - s.start : 0, TRACK_KEY_TOTAL);
    }
    return true;
}

// The timeline of a project: its range, each list's pieces clipped to it with
// gap records in the holes, and the video group's picture size. All times are
// unsigned 64-bit microseconds on the recorder's clock. Lists are CF arrays of
// track dictionaries in "trackid" order; the new lists and records returned
// belong to the caller, and the lists' own dictionaries are never changed.
#pragma once

#include <stdint.h>

#include <CoreFoundation/CoreFoundation.h>

#include "core/CFRef.h"
#include "core/ZDGeometry.h"

class ConvertSessionLists;

// Smallest hole that becomes a gap record; largest hole that lengthens the piece before it.
#define GAP_MIN_US 1000000ULL
// "trackid" of the gap records.
#define GAP_TRACKID_BLACK_VIDEO (-1LL)
#define GAP_TRACKID_SILENT_AUDIO (-2LL)
// A piece starting at or above this is passed over; a length at or above it is broken.
#define GAP_START_LIMIT 0x7FFFFFFFFFFFFFFFULL

class ZDTimeline {
public:
    // Works on the range list, the groups and the size mode of the lists (borrowed).
    explicit ZDTimeline(ConvertSessionLists& owner) : lists(owner) {}

    // A new list of one range record over the two lists; nullptr for two empty lists.
    static CFRef<CFMutableArrayRef> ComputeRange(CFArrayRef video, CFArrayRef audio);
    // The same over three lists; nullptr only when video and audio are both null.
    // kept: no caller in this program
    static CFRef<CFMutableArrayRef> ComputeRangeAll(CFArrayRef video, CFArrayRef audio, CFArrayRef microphone);
    // Fills the range list with the range of video and audio when it is still empty.
    void FillRangeList(CFArrayRef video, CFArrayRef audio);
    // For each range record in order: the audio walk appended to the audio
    // groups, the video walk to the video groups.
    void BuildGroups(CFArrayRef video, CFArrayRef audio);
    // The list's pieces clipped to the range, holes filled with silent audio
    // or black video records.
    static CFRef<CFMutableArrayRef> ClipAudioSections(CFDictionaryRef range, CFArrayRef list);
    static CFRef<CFMutableArrayRef> ClipVideoSections(CFDictionaryRef range, CFArrayRef list);
    // Writes "offset" and "total" of the piece within the range; false for a
    // null piece. The third dictionary is not read.
    static bool ClipSection(CFDictionaryRef range, CFMutableDictionaryRef piece, CFDictionaryRef unused);
    // Gap records from start to end.
    static CFRef<CFMutableDictionaryRef> MakeAudioGap(uint64_t sampleRate, uint64_t channels, uint64_t start,
                                                      uint64_t end);
    static CFRef<CFMutableDictionaryRef> MakeVideoGap(float width, float height, uint64_t start, uint64_t end);
    // The video group's picture size by the size mode; (0, 0) for an empty list.
    ZDSize VideoGroupSize(CFArrayRef list);
    // Gives a piece "offset" 0 and "total" end - start where they are missing; false for a null piece.
    static bool SetDefaultClip(CFMutableDictionaryRef piece);

private:
    ConvertSessionLists& lists;
};

// ZDConvertSession's timeline operations, handed on to ZDTimeline over the
// session's lists.

#include "engine/ZDConvertSession.h"

#include "engine/ZDTimeline.h"

// ComputeRange, ComputeRangeAll and the clip and gap helpers below hand their arguments straight
// to the ZDTimeline functions of the same names, with no timeline object and no use of the
// session's lists.
CFRef<CFMutableArrayRef> ZDConvertSession::ComputeRange(CFArrayRef video, CFArrayRef audio) {
    return ZDTimeline::ComputeRange(video, audio);
}

CFRef<CFMutableArrayRef> ZDConvertSession::ComputeRangeAll(CFArrayRef video, CFArrayRef audio, CFArrayRef microphone) {
    return ZDTimeline::ComputeRangeAll(video, audio, microphone);
}

// The ZDTimeline built here over *builderLists is gone on return, so BuildGroups leaves its result
// only where those lists lead; BuildXml reads audioGroups and videoGroups right after the same
// call.
void ZDConvertSession::BuildGroups(CFArrayRef video, CFArrayRef audio) {
    ZDTimeline(*builderLists).BuildGroups(video, audio);
}

CFRef<CFMutableArrayRef> ZDConvertSession::ClipAudioSections(CFDictionaryRef range, CFArrayRef list) {
    return ZDTimeline::ClipAudioSections(range, list);
}

CFRef<CFMutableArrayRef> ZDConvertSession::ClipVideoSections(CFDictionaryRef range, CFArrayRef list) {
    return ZDTimeline::ClipVideoSections(range, list);
}

// The third dictionary is passed on as it stands.
bool ZDConvertSession::ClipSection(CFDictionaryRef range, CFMutableDictionaryRef piece, CFDictionaryRef unused) {
    return ZDTimeline::ClipSection(range, piece, unused);
}

// The order stays sample rate, channels, then start and end, as ZDTimeline::MakeAudioGap takes
// them.
CFRef<CFMutableDictionaryRef> ZDConvertSession::MakeAudioGap(uint64_t sampleRate, uint64_t channels, uint64_t start,
                                                             uint64_t end) {
    return ZDTimeline::MakeAudioGap(sampleRate, channels, start, end);
}

CFRef<CFMutableDictionaryRef> ZDConvertSession::MakeVideoGap(float width, float height, uint64_t start, uint64_t end) {
    return ZDTimeline::MakeVideoGap(width, height, start, end);
}

// Needs *builderLists, so builderLists must point at live lists when this is called.
ZDSize ZDConvertSession::VideoGroupSize(CFArrayRef list) { return ZDTimeline(*builderLists).VideoGroupSize(list); }

bool ZDConvertSession::SetDefaultClip(CFMutableDictionaryRef piece) { return ZDTimeline::SetDefaultClip(piece); }

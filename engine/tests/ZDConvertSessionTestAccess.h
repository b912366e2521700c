// What the tests reach of a ZDConvertSession beyond its public face: the lists
// and settings they check or fill, and the timeline and description pieces
// they drive one by one.
#pragma once

#include <string>

#include "engine/ZDConvertSession.h"

struct ZDConvertSessionTestAccess {
    static bool Init(ZDConvertSession& session, const char* path) { return session.Init(path); }

    static CFMutableArrayRef AudioTracks(ZDConvertSession& session) { return session.audioTracks; }
    static CFMutableArrayRef VideoTracks(ZDConvertSession& session) { return session.videoTracks; }
    static CFMutableArrayRef MicrophoneTracks(ZDConvertSession& session) { return session.microphoneTracks; }
    static CFMutableArrayRef RangeList(ZDConvertSession& session) { return session.rangeList; }
    static CFMutableArrayRef AudioGroups(ZDConvertSession& session) { return session.audioGroups; }
    static CFMutableDictionaryRef ExportSettings(ZDConvertSession& session) { return session.ExportSettings; }
    static ConvertSessionEvents* Delegate(ZDConvertSession& session) { return session.delegate; }
    static int32_t SizeMode(ZDConvertSession& session) { return session.sizeMode; }

    static CFTypeRef ArrayItemAt(CFTypeRef array, CFIndex index) { return ZDConvertSession::ArrayItemAt(array, index); }
    static CFRef<CFMutableArrayRef> ComputeRange(ZDConvertSession& session, CFArrayRef video, CFArrayRef audio) {
        return session.ComputeRange(video, audio);
    }
    static CFRef<CFMutableArrayRef> ComputeRangeAll(ZDConvertSession& session, CFArrayRef video, CFArrayRef audio,
                                                    CFArrayRef microphone) {
        return session.ComputeRangeAll(video, audio, microphone);
    }
    static CFRef<CFMutableArrayRef> ClipAudioSections(ZDConvertSession& session, CFDictionaryRef range,
                                                      CFArrayRef list) {
        return session.ClipAudioSections(range, list);
    }
    static CFRef<CFMutableArrayRef> ClipVideoSections(ZDConvertSession& session, CFDictionaryRef range,
                                                      CFArrayRef list) {
        return session.ClipVideoSections(range, list);
    }
    static CFRef<CFMutableDictionaryRef> MakeVideoGap(ZDConvertSession& session, float width, float height,
                                                      uint64_t start, uint64_t end) {
        return session.MakeVideoGap(width, height, start, end);
    }
    static ZDSize VideoGroupSize(ZDConvertSession& session, CFArrayRef list) { return session.VideoGroupSize(list); }
    static std::string AudioTrackLine(ZDConvertSession& session, CFMutableDictionaryRef piece) {
        return session.AudioTrackLine(piece);
    }
    static std::string VideoTrackLine(ZDConvertSession& session, CFMutableDictionaryRef piece) {
        return session.VideoTrackLine(piece);
    }

    // True while an export's encoder exists.
    static bool IsExportRunning(ZDConvertSession& session) {
        ZDMyMutexLocker guard(session.liveEncoderLock);
        return session.liveEncoder != nullptr;
    }
    // True while description files of the current or last export are on record.
    static bool HasDescriptionFiles(ZDConvertSession& session) {
        ZDMyMutexLocker guard(session.liveEncoderLock);
        return !session.createdDescriptionFiles.empty();
    }
};

// What the tests reach of a ZDConvertSession beyond its public face: the lists
// and settings they check or fill, and the state of a running export.
#pragma once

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

    // True while an export's encoder exists.
    static bool IsExportRunning(ZDConvertSession& session) {
        ZDMyMutexLocker guard(session.liveEncoderLock);
        return session.liveEncoder != nullptr;
    }
    // True while description files are on record (not removed yet).
    static bool HasDescriptionFiles(ZDConvertSession& session) {
        ZDMyMutexLocker guard(session.liveEncoderLock);
        return !session.createdDescriptionFiles.empty();
    }
};

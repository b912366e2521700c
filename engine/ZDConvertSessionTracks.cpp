// Typed values of track dictionaries, shared by the timeline and the
// description writer.

#include "engine/ZDConvertSession.h"

#include "core/StringUtil.h"
#include "core/ZDPlistHelp.h"

// Gives 0 when key is null or dict cannot be attached; otherwise whatever
// ZDPlistHelp::GetULongLong reads for the key.
uint64_t ZDConvertSession::GetTrackULongLong(CFDictionaryRef dict, const char* key) {
    ZDPlistHelp help;
    if (!key || !help.Attach(dict, 0)) {
        return 0;
    }
    return help.GetULongLong(key);
}

float ZDConvertSession::GetTrackFloat(CFDictionaryRef dict, const char* key) {
    ZDPlistHelp help;
    if (!key || !help.Attach(dict, 0)) {
        return 0;
    }
    return help.GetFloat(key);
}

// Unlike the numeric getters, key is not checked for null; a dict that cannot be attached gives an
// empty string.
std::string ZDConvertSession::GetTrackString(CFDictionaryRef dict, const char* key) {
    ZDPlistHelp help;
    if (!help.Attach(dict, 0)) {
        return std::string();
    }
    return help.GetString(key);
}

// The match ignores case; BuildMicXml sets this type on its microphone copies, so they pass here.
bool ZDConvertSession::IsAudioTrack(CFDictionaryRef dict) {
    return StringEqualsNoCase(GetTrackString(dict, TRACK_KEY_TYPE), TRACK_TYPE_AUDIO);
}

bool ZDConvertSession::IsVideoTrack(CFDictionaryRef dict) {
    return StringEqualsNoCase(GetTrackString(dict, TRACK_KEY_TYPE), TRACK_TYPE_VIDEO);
}

// Typed values of track dictionaries, read through ZDPlistHelp.

#include "engine/TrackValues.h"

#include "core/StringUtil.h"
#include "core/TrackKeys.h"
#include "core/ZDPlistHelp.h"

uint64_t GetTrackULongLong(CFDictionaryRef dict, const char* key) {
    ZDPlistHelp help;
    // A null key, or a dictionary that ZDPlistHelp cannot attach, gives 0 without a lookup.
    if (!key || !help.Attach(dict, 0)) {
        return 0;
    }
    return help.GetULongLong(key);
}

float GetTrackFloat(CFDictionaryRef dict, const char* key) {
    ZDPlistHelp help;
    if (!key || !help.Attach(dict, 0)) {
        return 0;
    }
    return help.GetFloat(key);
}

std::string GetTrackString(CFDictionaryRef dict, const char* key) {
    ZDPlistHelp help;
    // Unlike the numeric getters, this passes a null key on to GetString.
    if (!help.Attach(dict, 0)) {
        return std::string();
    }
    return help.GetString(key);
}

bool IsAudioTrack(CFDictionaryRef dict) {
    // The match ignores case, so a type of "Audio" or "AUDIO" also counts as an audio track.
    return StringEqualsNoCase(GetTrackString(dict, TRACK_KEY_TYPE), TRACK_TYPE_AUDIO);
}

bool IsVideoTrack(CFDictionaryRef dict) {
    return StringEqualsNoCase(GetTrackString(dict, TRACK_KEY_TYPE), TRACK_TYPE_VIDEO);
}

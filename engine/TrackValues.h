// Typed values of any track dictionary, shared by the session, the timeline
// and the description writer: 0, empty or false for a missing dictionary or key.
#pragma once

#include <stdint.h>

#include <string>

#include <CoreFoundation/CoreFoundation.h>

uint64_t GetTrackULongLong(CFDictionaryRef dict, const char* key);
float GetTrackFloat(CFDictionaryRef dict, const char* key);
std::string GetTrackString(CFDictionaryRef dict, const char* key);
// "type" is "audio" or "video", ignoring case.
bool IsAudioTrack(CFDictionaryRef dict);
bool IsVideoTrack(CFDictionaryRef dict);

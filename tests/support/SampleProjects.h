// Recorded projects made at run time with the media fixtures: the folders and
// media files a recording leaves, and its Info.plist. Folders are in the
// system code page, as the program takes them.
#pragma once

#include <math.h>

#include <string>

#include "core/TextConvert.h"
#include "tests/support/TestProject.h"
#include "tests/mediafixtures/MediaFixtures.h"

namespace sampleprojects {

// The recorder's clock at the first track.
const unsigned long long kClock = 5000000000ull;

// A track from..to seconds after the clock.
inline TrackSpec Track(const char* type, const char* file, long long id, double from, double to) {
    return MakeTrack(type, file, id, kClock + (unsigned long long)llround(from * 1000000),
                     kClock + (unsigned long long)llround(to * 1000000));
}

inline std::string Media(const std::string& folder, const char* name) {
    return AnsiToUtf8((folder + "\\" + name).c_str());
}

// 4.5 s of 320 x 240: red video to 1.5 s, a gap to 3 s, then blue video;
// audio all along and, when microphone is set, a microphone track too.
inline bool MakeGapProject(const std::string& folder, bool microphone) {
    using namespace mediafixtures;
    CreateDirectoryA(folder.c_str(), nullptr);
    if (!MakeSolidVideoMov(Media(folder, "v1.mov"), 320, 240, 1.5, kRed) ||
        !MakeSolidVideoMov(Media(folder, "v2.mov"), 320, 240, 1.5, kBlue) ||
        !MakeToneM4a(Media(folder, "a1.m4a"), AudioCodec::Aac, 4.5, 440.0))
        return false;
    std::vector<TrackSpec> tracks = {Track("video", "v1.mov", 1, 0, 1.5), Track("video", "v2.mov", 2, 3.0, 4.5),
                                     Track("audio", "a1.m4a", 3, 0, 4.5)};
    if (microphone) {
        if (!MakeMicrophoneM4a(Media(folder, "m1.m4a"), 4.5, 1000.0))
            return false;
        TrackSpec mic = Track("microphone", "m1.m4a", 4, 0, 4.5);
        mic.channels = 1;
        tracks.push_back(mic);
    }
    return WriteInfoPlist(folder, tracks);
}

// seconds of moving 320 x 240 video with audio: an export long enough to stop.
inline bool MakeLongProject(const std::string& folder, double seconds) {
    using namespace mediafixtures;
    CreateDirectoryA(folder.c_str(), nullptr);
    VideoFixture video;
    video.spans = {{seconds, kGreen}};
    video.pattern = VideoPattern::Moving;
    if (!MakeVideoMov(Media(folder, "v1.mov"), video) ||
        !MakeToneM4a(Media(folder, "a1.m4a"), AudioCodec::Aac, seconds, 440.0))
        return false;
    return WriteInfoPlist(folder, {Track("video", "v1.mov", 1, 0, seconds), Track("audio", "a1.m4a", 2, 0, seconds)});
}

// The sample recording of the README: 12 s at 640 x 360 in three coloured
// pieces with a two-second gap before the last, audio, and the microphone.
inline bool MakeSampleRecording(const std::string& folder) {
    using namespace mediafixtures;
    CreateDirectoryA(folder.c_str(), nullptr);
    VideoFixture first;
    first.width = 640;
    first.height = 360;
    first.spans = {{2.0, kRed}, {2.0, kYellow}};
    first.markTopLeft = true;
    first.markColour = kWhite;
    VideoFixture second = first;
    second.spans = {{3.0, kBlue}, {3.0, kCyan}};
    if (!MakeVideoMov(Media(folder, "video-1.mov"), first) || !MakeVideoMov(Media(folder, "video-2.mov"), second) ||
        !MakeToneM4a(Media(folder, "audio-1.m4a"), AudioCodec::Aac, 12.0, 440.0) ||
        !MakeMicrophoneM4a(Media(folder, "microphone-1.m4a"), 12.0, 660.0))
        return false;
    std::vector<TrackSpec> tracks = {Track("video", "video-1.mov", 1, 0, 4.0),
                                     Track("video", "video-2.mov", 2, 6.0, 12.0),
                                     Track("audio", "audio-1.m4a", 3, 0, 12.0)};
    for (TrackSpec& t : tracks) {
        t.width = 640;
        t.height = 360;
    }
    TrackSpec mic = Track("microphone", "microphone-1.m4a", 4, 0, 12.0);
    mic.channels = 1;
    tracks.push_back(mic);
    return WriteInfoPlist(folder, tracks);
}

}  // namespace sampleprojects

// The multi-source description ("qzmulsrc" XML): per kind of medium, the
// files to play back to back, each from an offset for a length.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct MulsrcTrack {
    std::string file;        // UTF-8 path
    int64_t startUs = 0;     // offset into the file
    int64_t durationUs = 0;  // how long to play it
    int transpose = -1;      // FFmpeg transpose direction (1 clockwise, 2 counter-clockwise); -1 none
};

struct MulsrcGroup {
    bool present = false;
    int width = 0, height = 0;         // video group
    int sampleRate = 0, channels = 0;  // audio group
    std::vector<MulsrcTrack> tracks;

    int64_t TotalUs() const;
};

struct MulsrcDescription {
    MulsrcGroup video;
    MulsrcGroup audio;
};

// Reads a description text. Entity and character references in attribute
// texts are decoded; an '&' that begins none is taken literally. false for text that is not a well-formed qzmulsrc
// document or holds a group or track it cannot use.
bool ParseMulsrcText(const std::string& text, MulsrcDescription* out);

// "HH:MM:SS.mmm" (hours and minutes optional) or "0", in microseconds; -1
// when the text is not a time.
int64_t ParseMulsrcTime(const std::string& text);

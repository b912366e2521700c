// The option pairs an encoder instance accepts, gathered before Run. One
// table in EncoderOptions.cpp gives each key, the field it sets and how its
// value is read.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

// What the movie's H.264 encoder is asked for.
struct MovieVideoSettings {
    int width = 0, height = 0;      // "s", already even; 0 = the video group's size
    std::string preset = "medium";  // "preset"
    std::string profile;            // "profile:v"; empty = the encoder's choice
    std::string crf = "23";         // "crf"
    int level = 0;                  // "level" as level_idc (30 = 3.0); 0 = the encoder's choice
    int threads = 0;                // "threads"; 0 = automatic
};

struct EncoderOptions {
    std::vector<std::string> inputs;  // description paths (system code page), in order; "" = none
    bool nextInputIsMulsrc = false;   // an "f" "qzmulsrc" waits for its "i"
    bool mergeAudio = false;          // "filter_complex" "amerge"
    int audioChannels = 2;            // "ac"
    bool pictureEvents = false;       // "qzvideopic_cb"
    int pictureIntervalMs = 500;      // "qzvideopic_cb_interval"
    MovieVideoSettings video;         // "s", "preset", "profile:v", "crf", "level", "threads"
    int overlap = -1;                 // "qzpipeline": 1 making and writing overlapped, 0 on one thread;
                                      // -1: overlapped when the process may use more than one processor
    std::string output;               // "" key: the output path (system code page)

    // Takes one pair; 0 when accepted, negative (and nothing changed) when the
    // key is unknown or the value is not valid for it.
    int Apply(const std::string& key, const std::string& value);
};

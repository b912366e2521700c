// The option pairs an encoder instance accepts, gathered before Run.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct EncoderOptions {
    std::vector<std::string> inputs;  // description paths (system code page), in order; "" = none
    bool nextInputIsMulsrc = false;   // an "f" "qzmulsrc" waits for its "i"
    bool mergeAudio = false;          // "filter_complex" "amerge"
    int audioChannels = 2;            // "ac"
    int width = 0, height = 0;        // "s", already even; 0 = the video group's size
    bool pictureEvents = false;       // "qzvideopic_cb"
    int pictureIntervalMs = 500;      // "qzvideopic_cb_interval"
    std::string preset = "medium";    // "preset"
    std::string profile;              // "profile:v"; empty = the encoder's choice
    int level = 0;                    // "level" as level_idc (30 = 3.0); 0 = the encoder's choice
    std::string crf = "23";           // "crf"
    int threads = 0;                  // "threads"; 0 = automatic
    int overlap = -1;                 // "qzpipeline": 1 making and writing overlapped, 0 on one thread;
                                      // -1: overlapped when the process may use more than one processor
    std::string output;               // "" key: the output path (system code page)

    // Takes one pair; 0 when accepted, negative (and nothing changed) when the
    // key is unknown or the value is not valid for it.
    int Apply(const std::string& key, const std::string& value);
};

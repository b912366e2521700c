// The option pairs the converter gives the encoder library for one export, in
// the order of the command line they stand for: the inputs, the sound, the
// picture, the output. The engine's tests compare what it sends with them; the
// encoder's tests and the benchmark drive the library with them. Header only.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace converteroptions {

using OptionPairs = std::vector<std::pair<std::string, std::string>>;

struct ExportChoice {
    std::string description;     // the main description's path
    std::string micDescription;  // the microphone's; empty without one
    bool mainAudio = true;       // the main description has sound (merged with the microphone)
    int channels = 2;            // "ac"
    int width = 0, height = 0;   // the picture's size; 0 without a picture
    std::string output;
};

inline OptionPairs ConverterOptions(const ExportChoice& c) {
    OptionPairs o = {{"f", "qzmulsrc"}, {"i", c.description}};
    if (!c.micDescription.empty()) {
        o.insert(o.end(), {{"f", "qzmulsrc"}, {"i", c.micDescription}});
        if (c.mainAudio)
            o.push_back({"filter_complex", "amerge"});
    }
    o.insert(o.end(), {{"acodec", "libfaac"}, {"ac", std::to_string(c.channels)}});
    if (c.width != 0 && c.height != 0) {
        o.insert(o.end(), {{"s", std::to_string(c.width) + "x" + std::to_string(c.height)},
                           {"qzvideopic_cb", "1"},
                           {"qzvideopic_cb_interval", "500"},
                           {"c:v", "libx264"},
                           {"preset", "ultrafast"},
                           {"profile:v", "baseline"},
                           {"level", "30"},
                           {"crf", "20"}});
    }
    o.insert(o.end(), {{"threads", "0"}, {"", c.output}});
    return o;
}

}  // namespace converteroptions

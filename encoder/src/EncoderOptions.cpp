#include "EncoderOptions.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

namespace {

constexpr int kRefused = -22;  // as AVERROR(EINVAL)

// A whole decimal integer in [lo, hi].
bool ParseInt(const std::string& text, int lo, int hi, int* out) {
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    long v = strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi)
        return false;
    *out = int(v);
    return true;
}

// "WxH" with both parts positive.
bool ParseSize(const std::string& text, int* w, int* h) {
    size_t x = text.find_first_of("xX");
    if (x == std::string::npos)
        return false;
    return ParseInt(text.substr(0, x), 2, 16384, w) && ParseInt(text.substr(x + 1), 2, 16384, h);
}

// "30" is level 3.0 as H.264 numbers it; "3.1" and "3" are accepted too.
bool ParseLevel(const std::string& text, int* level) {
    char* end = nullptr;
    double v = strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || v <= 0 || v > 62)
        return false;
    *level = (text.find('.') != std::string::npos || v < 10) ? int(v * 10 + 0.5) : int(v);
    return true;
}

bool IsNumber(const std::string& text, double lo, double hi) {
    char* end = nullptr;
    double v = strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && v >= lo && v <= hi;
}

bool IsPlainWord(const std::string& text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

}  // namespace

int EncoderOptions::Apply(const std::string& key, const std::string& value) {
    int n = 0, w = 0, h = 0;
    if (key == "f") {
        if (value != "qzmulsrc")
            return kRefused;
        nextInputIsMulsrc = true;
    } else if (key == "i") {
        if (!nextInputIsMulsrc || inputs.size() >= 2)
            return kRefused;
        inputs.push_back(value);
        nextInputIsMulsrc = false;
    } else if (key == "filter_complex") {
        if (value != "amerge")
            return kRefused;
        mergeAudio = true;
    } else if (key == "acodec" || key == "c:a") {
        if (value != "libfaac" && value != "aac")
            return kRefused;
    } else if (key == "ac") {
        if (!ParseInt(value, 1, 8, &n))
            return kRefused;
        audioChannels = n;
    } else if (key == "s") {
        if (!ParseSize(value, &w, &h))
            return kRefused;
        width = w & ~1;
        height = h & ~1;
    } else if (key == "qzvideopic_cb") {
        if (!ParseInt(value, 0, 1, &n))
            return kRefused;
        pictureEvents = n == 1;
    } else if (key == "qzvideopic_cb_interval") {
        if (!ParseInt(value, 1, 3600000, &n))
            return kRefused;
        pictureIntervalMs = n;
    } else if (key == "c:v" || key == "vcodec") {
        if (value != "libx264")
            return kRefused;
    } else if (key == "preset") {
        if (!IsPlainWord(value))
            return kRefused;
        preset = value;
    } else if (key == "profile:v") {
        if (!IsPlainWord(value))
            return kRefused;
        profile = value;
    } else if (key == "level") {
        if (!ParseLevel(value, &n))
            return kRefused;
        level = n;
    } else if (key == "crf") {
        if (!IsNumber(value, 0, 51))
            return kRefused;
        crf = value;
    } else if (key == "threads") {
        if (!ParseInt(value, 0, 64, &n))
            return kRefused;
        threads = n;
    } else if (key == "qzpipeline") {
        if (!ParseInt(value, 0, 1, &n))
            return kRefused;
        overlap = n;
    } else if (key.empty()) {
        if (value.empty())
            return kRefused;
        output = value;
    } else {
        return kRefused;
    }
    return 0;
}

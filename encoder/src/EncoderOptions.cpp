/*
 * Turns option pairs into EncoderOptions fields. Apply looks the key up in the kOptions table, and
 * the row's function checks the value and sets its field only when the value is valid, so a
 * refused pair leaves the options unchanged. Order matters for inputs: each "i" is taken only
 * after its own "f" "qzmulsrc", and only two are kept.
 */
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
    // errno is cleared first so that an overflow (strtol sets ERANGE) is told apart from a value
    // that merely lies in range.
    errno = 0;
    long v = strtol(text.c_str(), &end, 10);
    // The whole text must be read: "12a" stops at 'a' and is refused.
    if (errno != 0 || *end != '\0' || v < lo || v > hi)
        return false;
    *out = int(v);
    return true;
}

// "WxH" with both parts positive.
bool ParseSize(const std::string& text, int* w, int* h) {
    // The value is split at the first x or X, so "1280x720" gives 1280 and 720, and each part must
    // be in 2..16384.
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
    // Used for crf, so "23.5" passes and is kept as the original text.
    return !text.empty() && *end == '\0' && v >= lo && v <= hi;
}

// Takes value into *field when it is valid.
bool SetIf(bool valid, const std::string& value, std::string* field) {
    if (valid)
        *field = value;
    return valid;
}

bool IsPlainWord(const std::string& text) {
    // Only lowercase letters and digits pass: "veryfast" is accepted, "VeryFast" and "very-fast"
    // are not.
    if (text.empty())
        return false;
    for (char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

// How one key's value is read into its field: false (and nothing changed)
// when the value is not valid for it.
using ApplyFn = bool (*)(EncoderOptions& o, const std::string& value);

struct OptionRow {
    const char* key;
    ApplyFn apply;
};

// Keys that only name what the library always uses.
bool IsAac(EncoderOptions&, const std::string& v) { return v == "libfaac" || v == "aac"; }
// These accept the one value named and set nothing.
bool IsX264(EncoderOptions&, const std::string& v) { return v == "libx264"; }

const OptionRow kOptions[] = {
    {"f",
     [](EncoderOptions& o, const std::string& v) {
         if (v != "qzmulsrc")
             return false;
         o.nextInputIsMulsrc = true;
         return true;
     }},
    {"i",
     [](EncoderOptions& o, const std::string& v) {
         // Refused without a pending "f", and a third input is refused.
         if (!o.nextInputIsMulsrc || o.inputs.size() >= 2)
             return false;
         o.inputs.push_back(v);
         // Cleared so that the next "i" needs its own "f".
         o.nextInputIsMulsrc = false;
         return true;
     }},
    {"filter_complex",
     [](EncoderOptions& o, const std::string& v) {
         if (v != "amerge")
             return false;
         o.mergeAudio = true;
         return true;
     }},
    {"acodec", IsAac},
    {"c:a", IsAac},
    {"ac", [](EncoderOptions& o, const std::string& v) { return ParseInt(v, 1, 8, &o.audioChannels); }},
    {"s",
     [](EncoderOptions& o, const std::string& v) {
         int w = 0, h = 0;
         if (!ParseSize(v, &w, &h))
             return false;
         // An odd size is rounded down to even: "641x481" becomes 640x480, and the minimum of 2
         // stays 2.
         o.video.width = w & ~1;
         o.video.height = h & ~1;
         return true;
     }},
    {"qzvideopic_cb",
     [](EncoderOptions& o, const std::string& v) {
         int n = 0;
         if (!ParseInt(v, 0, 1, &n))
             return false;
         o.pictureEvents = n == 1;
         return true;
     }},
    {"qzvideopic_cb_interval",
     [](EncoderOptions& o, const std::string& v) { return ParseInt(v, 1, 3600000, &o.pictureIntervalMs); }},
    {"c:v", IsX264},
    {"vcodec", IsX264},
    {"preset", [](EncoderOptions& o, const std::string& v) { return SetIf(IsPlainWord(v), v, &o.video.preset); }},
    {"profile:v", [](EncoderOptions& o, const std::string& v) { return SetIf(IsPlainWord(v), v, &o.video.profile); }},
    {"level", [](EncoderOptions& o, const std::string& v) { return ParseLevel(v, &o.video.level); }},
    {"crf", [](EncoderOptions& o, const std::string& v) { return SetIf(IsNumber(v, 0, 51), v, &o.video.crf); }},
    {"threads", [](EncoderOptions& o, const std::string& v) { return ParseInt(v, 0, 64, &o.video.threads); }},
    {"qzpipeline", [](EncoderOptions& o, const std::string& v) { return ParseInt(v, 0, 1, &o.overlap); }},
    {"", [](EncoderOptions& o, const std::string& v) { return SetIf(!v.empty(), v, &o.output); }},
};

}  // namespace

int EncoderOptions::Apply(const std::string& key, const std::string& value) {
    // The first row whose key matches wins. The "" row is matched only by an empty key.
    for (const OptionRow& row : kOptions)
        if (key == row.key)
            return row.apply(*this, value) ? 0 : kRefused;
    return kRefused;
}

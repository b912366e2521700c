// Readers that check a movie with libavformat/libavcodec: stream facts,
// pictures at chosen times, audio at chosen times and tone levels in it.
// Paths are UTF-8.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "tests/mediafixtures/MediaFixtures.h"

namespace mediafixtures {

struct VideoStreamInfo {
    bool present = false;
    std::string codec;    // FFmpeg codec name, e.g. "h264"
    std::string profile;  // e.g. "Constrained Baseline"
    int level = 0;        // e.g. 30 for level 3.0
    std::string pixelFormat;
    int width = 0;
    int height = 0;
    double frameRate = 0;  // average frames per second
    int64_t frames = 0;    // packets counted
    double seconds = 0;    // frames / frameRate
};

struct AudioStreamInfo {
    bool present = false;
    std::string codec;    // e.g. "aac"
    std::string profile;  // e.g. "LC"
    int channels = 0;
    int sampleRate = 0;
    double seconds = 0;  // from the packets' timestamps and durations
};

struct MediaInfo {
    bool opened = false;
    std::string formatName;  // e.g. "mov,mp4,m4a,3gp,3g2,mj2"
    std::string majorBrand;  // of an MP4 file, e.g. "isom"
    VideoStreamInfo video;
    AudioStreamInfo audio;
};

MediaInfo ProbeMedia(const std::string& path);

// A decoded picture in 8-bit RGB, top row first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // width * height * 3

    Rgb At(int x, int y) const;
    // The mean colour of the rectangle [x0, x1) x [y0, y1).
    Rgb Mean(int x0, int y0, int x1, int y1) const;
    Rgb Centre() const;  // mean of the middle quarter
};

// The pictures shown at the given times (seconds), in the order asked:
// for each time the last picture whose timestamp is not later. false when
// the file has no video or a time lies beyond the last picture's end.
bool PicturesAt(const std::string& path, const std::vector<double>& seconds, std::vector<Picture>* out);

// One decoded picture: its time, the mean colour of its middle quarter, and
// whether the decoder reported it damaged (a missing reference, an error).
struct ShownPicture {
    double seconds = 0;
    Rgb centre;
    bool damaged = false;
};

// Every picture the file's video stream decodes to, in the order shown.
// false when the file has no video or a picture cannot be converted.
bool EveryPicture(const std::string& path, std::vector<ShownPicture>* out);

// The audio from `seconds` for `length` seconds, decoded, every channel
// separately as floats (channels[c][i]); *sampleRate receives the rate.
bool AudioAt(const std::string& path, double seconds, double length, std::vector<std::vector<float>>* channels,
             int* sampleRate);

// Amplitude (of full scale) of the frequency in the samples (Goertzel).
double ToneLevel(const std::vector<float>& samples, int sampleRate, double frequency);
// Root mean square of the samples.
double RmsLevel(const std::vector<float>& samples);

// Colour distance: the largest difference of the three components.
int ColourDistance(Rgb a, Rgb b);

}  // namespace mediafixtures

// Test media made with our own FFmpeg build: H.264 .mov sections of solid
// colours, .m4a sections carrying tones (PCM, ALAC, AAC), microphone
// sections, and damaged files. Paths are UTF-8. Every function returns false
// when the file could not be written; a partly written file is removed.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace mediafixtures {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kGreen{0, 255, 0};
inline constexpr Rgb kBlue{0, 0, 255};
inline constexpr Rgb kYellow{255, 255, 0};
inline constexpr Rgb kMagenta{255, 0, 255};
inline constexpr Rgb kCyan{0, 255, 255};

// A stretch of one colour.
struct ColourSpan {
    double seconds = 1.0;
    Rgb colour;
};

enum class VideoPattern {
    Solid,   // the span's colour (plus the mark below)
    Moving,  // the span's colour under a moving pattern, for benchmarks:
             // every frame differs, so the encoder does real work
};

struct VideoFixture {
    int width = 320;
    int height = 240;
    int fps = 30;
    std::vector<ColourSpan> spans;  // played in order
    VideoPattern pattern = VideoPattern::Solid;
    // When set, the top-left quarter (width/2 x height/2) of every picture is
    // painted in markColour: shows which way a picture was turned.
    bool markTopLeft = false;
    Rgb markColour;
};

// H.264 (libx264, yuv420p, constant frame rate) in a QuickTime .mov.
bool MakeVideoMov(const std::string& path, const VideoFixture& fixture);
// One colour for the whole length.
bool MakeSolidVideoMov(const std::string& path, int width, int height, double seconds, Rgb colour, int fps = 30);
// One colour under the moving pattern for the whole length, at 30 fps.
bool MakeMovingVideoMov(const std::string& path, int width, int height, double seconds, Rgb colour);

enum class AudioCodec { PcmS16le, PcmS16be, Alac, Aac };

// A stretch of one sine tone; frequency 0 is silence.
struct ToneSpan {
    double seconds = 1.0;
    double frequency = 440.0;
};

struct AudioFixture {
    AudioCodec codec = AudioCodec::Aac;
    int sampleRate = 44100;
    int channels = 2;             // every channel carries the same tone
    double amplitude = 0.5;       // of full scale
    std::vector<ToneSpan> spans;  // played in order
};

// Audio only, in a QuickTime/MPEG-4 container (named .m4a by the recorder).
bool MakeAudioM4a(const std::string& path, const AudioFixture& fixture);
// One tone for the whole length.
bool MakeToneM4a(const std::string& path, AudioCodec codec, double seconds, double frequency, int sampleRate = 44100,
                 int channels = 2);
// A microphone section as the recorder leaves it: mono AAC at 44.1 kHz.
bool MakeMicrophoneM4a(const std::string& path, double seconds, double frequency);

// A copy of source cut after its first keepBytes bytes.
bool MakeTruncatedCopy(const std::string& source, const std::string& path, int64_t keepBytes);
// A copy of a movie whose sample data (its "mdat" box) are all zero bytes:
// every packet is there, none decodes to a picture.
bool MakeZeroedSamplesCopy(const std::string& source, const std::string& path);
// A copy of a file whose media data (the content of its "mdat" box) are zero
// bytes from byte `from` up to byte `to` (counted from the start of the media
// data; `to` is cut at its end), as a bad disk leaves a recording: the sample
// table is intact, so every packet is there at its time, and those in the
// stretch do not decode.
bool MakeZeroedStretchCopy(const std::string& source, const std::string& path, int64_t from, int64_t to);
// The bytes [*from, *to) of the media data that hold the packets of the
// file's video (or audio) stream whose times lie in [fromSeconds,
// toSeconds); false when there are none.
bool MediaDataStretch(const std::string& path, bool video, double fromSeconds, double toSeconds, int64_t* from,
                      int64_t* to);
// bytes of pseudo-random data (the same for the same seed): not media at all.
bool MakeGarbageFile(const std::string& path, int64_t bytes, uint32_t seed = 1);

}  // namespace mediafixtures

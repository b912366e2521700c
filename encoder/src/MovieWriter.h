// The output movie: H.264 through libx264 and AAC-LC through FFmpeg's AAC
// encoder, muxed into MP4. The AAC encoder's half (EncodeAudio) touches
// nothing the other members use, so that it can run on the thread that makes
// the sound while another one encodes the pictures and writes; Finish comes
// after both.
#pragma once

#include <stdint.h>

#include <string>

#include "FFmpegHolders.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

class StopSignal;

struct MovieVideoSettings {
    int width = 0, height = 0;
    std::string preset, profile, crf;
    int level = 0;
    int threads = 0;
};

struct MovieAudioSettings {
    int sampleRate = 44100;
    int channels = 2;
};

class MovieWriter {
public:
    static constexpr int kFps = 30;

    MovieWriter() = default;
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;
    ~MovieWriter();

    // Opens the file (UTF-8 path) with the streams that are given (NULL: none).
    bool Open(const std::string& utf8Path, const MovieVideoSettings* video, const MovieAudioSettings* audio,
              StopSignal* stop);

    // Picture number index, yuv420p of the asked size.
    bool WriteVideo(const AVFrame* picture, int64_t index);
    // The next samples (planar float, at most AudioFrameSize() of them)
    // encoded; the packets that come out are appended to packets.
    bool EncodeAudio(AVFrame* samples, PacketList* packets);
    // Writes the packets of one EncodeAudio, in the place of its samples.
    bool WriteAudio(PacketList& packets);
    int AudioFrameSize() const;

    // Drains the encoders and writes the index; the file is complete after.
    // false when stopped: the drain of a long look-ahead gives up at once.
    bool Finish();

    int64_t BytesWritten() const;
    int64_t FramesWritten() const { return framesWritten_; }

private:
    bool OpenVideo(const MovieVideoSettings& s);
    bool OpenAudio(const MovieAudioSettings& s);
    bool Encode(AVCodecContext* enc, AVStream* st, const AVFrame* frame);

    AVFormatContext* fmt_ = nullptr;
    AVCodecContext* venc_ = nullptr;
    AVCodecContext* aenc_ = nullptr;
    AVStream* vst_ = nullptr;
    AVStream* ast_ = nullptr;
    AVPacket* pkt_ = nullptr;
    AVFrame* vframe_ = nullptr;
    StopSignal* stop_ = nullptr;
    AVRational audioTimeBase_{1, 1};  // the AAC encoder's
    int64_t audioPts_ = 0;            // EncodeAudio's
    int64_t framesWritten_ = 0;
    int64_t finalBytes_ = 0;
    bool headerWritten_ = false;
};

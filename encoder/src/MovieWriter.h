// The output movie: H.264 through libx264 and the AAC packets of the sound's
// encoder (which the sound's side owns), muxed into MP4. The writing side's
// alone.
#pragma once

#include <stdint.h>

#include <string>

#include "EncoderOptions.h"
#include "FFmpegHolders.h"

class StopSignal;

// What the sound stream of the movie carries: a copy of the sound encoder's
// parameters and its time base, handed over before the sides start.
struct MovieSoundStream {
    CodecParametersPtr parameters;
    AVRational timeBase{1, 1};
};

class MovieWriter {
public:
    static constexpr int kFps = 30;

    MovieWriter() = default;
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;
    ~MovieWriter() = default;

    // Whether the movie's encoders must put their headers in the stream's parameters.
    static bool GlobalHeaders();

    // Opens the file (UTF-8 path) with the streams that are given (NULL:
    // none): the pictures' encoder, and a sound stream for the packets of
    // the sound's encoder. 0, QZENC_ERR_ENCODE when an encoder cannot be
    // opened, QZENC_ERR_OUTPUT when the file cannot be made, QZENC_ERR_MEMORY.
    int Open(const std::string& utf8Path, const MovieVideoSettings* video, const MovieSoundStream* sound,
             StopSignal* stop);

    // Picture number index, yuv420p of the asked size.
    bool WriteVideo(const AVFrame* picture, int64_t index);
    // Writes the sound encoder's packets of one block, in the place of its samples.
    bool WriteAudio(PacketList& packets);

    // Drains the pictures' encoder, writes the sound encoder's last packets
    // (those it gave when drained) and the index; the file is complete
    // after. false when stopped: the drain of a long look-ahead gives up at
    // once.
    bool Finish(PacketList& soundTail);

    int64_t BytesWritten() const;
    int64_t FramesWritten() const { return framesWritten_; }

private:
    bool OpenVideo(const MovieVideoSettings& s);
    bool OpenAudio(const MovieSoundStream& sound);
    bool Encode(AVCodecContext* enc, AVStream* st, const AVFrame* frame);

    OutputContextPtr fmt_;
    CodecContextPtr venc_;
    AVStream* vst_ = nullptr;  // fmt_'s
    AVStream* ast_ = nullptr;
    PacketPtr pkt_;
    FramePtr vframe_;
    StopSignal* stop_ = nullptr;
    AVRational audioTimeBase_{1, 1};  // the sound encoder's
    int64_t framesWritten_ = 0;
    int64_t finalBytes_ = 0;
    bool headerWritten_ = false;
};

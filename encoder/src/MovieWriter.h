// The output movie: H.264 through libx264 and the AAC packets of the sound's
// encoder (which the sound's side owns), muxed into MP4. The writing side's
// alone.
#pragma once

#include <stdint.h>

#include <string>

#include "EncoderOptions.h"
#include "EncoderResult.h"
#include "FFmpegHolders.h"

class PartialMovie;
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

    // Each of the calls below gives 0 or a QZEncoderResult, and keeps its
    // failure (Failure) with its step: "movie encoders" or "output" when
    // opening, "writing", "finishing". A failure to write the file is
    // QZENC_ERR_OUTPUT, one of the pictures' encoder QZENC_ERR_ENCODE, memory
    // that runs out QZENC_ERR_MEMORY; once stopped, QZENC_ERR_STOPPED.

    // Makes the movie's file beside the output (file: PartialMovie::Create)
    // and opens it with the streams that are given (NULL: none): the
    // pictures' encoder, and a sound stream for the packets of the sound's
    // encoder. The file outlives the writer.
    int Open(const std::wstring& outPath, PartialMovie* file, const MovieVideoSettings* video,
             const MovieSoundStream* sound, StopSignal* stop);

    // Picture number index, yuv420p of the asked size.
    int WriteVideo(const AVFrame* picture, int64_t index);
    // Writes the sound encoder's packets of one block, in the place of its samples.
    int WriteAudio(PacketList& packets) { return WriteSound(packets, "writing"); }

    // Drains the pictures' encoder, writes the sound encoder's last packets
    // (those it gave when drained) and the index, and closes the file; it
    // is complete after. Once stopped, the drain of a long look-ahead gives
    // up at once.
    int Finish(PacketList& soundTail);

    RunFailure& Failure() { return failure_; }
    int64_t BytesWritten() const;
    int64_t FramesWritten() const { return framesWritten_; }

private:
    int OpenVideo(const MovieVideoSettings& s);
    int OpenAudio(const MovieSoundStream& sound);
    int WriteSound(PacketList& packets, const char* step);
    int Encode(AVCodecContext* enc, AVStream* st, const AVFrame* frame, const char* step);
    // The failure of a step, kept: memory's for FFmpeg's "out of memory",
    // else otherwise's, with FFmpeg's text (or the one given); the stop's
    // once stopped.
    int Failed(const char* step, int error, int otherwise);
    int Failed(const char* step, int error, int otherwise, std::string text);

    PartialMovie* file_ = nullptr;
    IoContextPtr io_;  // writes file_; freed after fmt_, which writes through it
    MuxerPtr fmt_;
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
    RunFailure failure_;
};

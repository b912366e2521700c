// The writing side of an export, on Run's thread: the movie writer (x264 and
// the muxer), the pieces written so far (which decide whose piece is written
// next), and the progress, preview-picture and damaged-piece events they
// bring. The pieces come from the making sides through their queues.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "FFmpegHolders.h"
#include "MovieWriter.h"
#include "common/PackedPicture.h"
#include "qzencoder2/IQZEnc2.h"

class PartialMovie;
class StopSignal;
struct MoviePiece;

class MovieOutput {
public:
    using EmitFn = std::function<void(int type, void* data)>;

    // Picture events (when asked for) go out for the first picture, then
    // one every pictureIntervalMs.
    MovieOutput(EmitFn emit, bool pictureEvents, int pictureIntervalMs);
    MovieOutput(const MovieOutput&) = delete;
    MovieOutput& operator=(const MovieOutput&) = delete;

    // Makes and opens the movie's file as MovieWriter::Open does.
    int Open(const std::wstring& outPath, PartialMovie* file, const MovieVideoSettings* video,
             const MovieSoundStream* sound, StopSignal* stop) {
        return writer_.Open(outPath, file, video, sound, stop);
    }
    // The movie's length: pictures, and samples at the rate; the progress
    // is counted from now on.
    void Begin(int64_t frames, int64_t samples, int sampleRate);

    // Whose piece is written next: the stream behind in movie time, the
    // pictures on a tie.
    enum class Next { kPicture, kSound, kNothing };
    Next NextPiece() const;
    // Tells the pieces of the description found damaged while the piece was
    // made, then writes it in its place; 0 or the writer's failure.
    int Write(MoviePiece& piece);
    // Drains the encoder and writes the index (MovieWriter::Finish); *last
    // is the run's last progress. 0 or the writer's failure.
    int Finish(EncoderProgressInfo* last);
    // What failed in Open, Write or Finish, where it failed.
    RunFailure& Failure() { return writer_.Failure(); }

private:
    void EmitProgress(int64_t percent, int64_t timeUs);
    void SendPicture(const AVFrame* picture, int64_t index);

    EmitFn emit_;
    bool pictureEvents_;
    int pictureIntervalMs_;
    MovieWriter writer_;
    int64_t frames_ = 0, samples_ = 0, totalUs_ = 0;
    int sampleRate_ = 44100;
    int64_t frame_ = 0, sample_ = 0;  // the next picture and sample to write
    PacketList soundTail_;            // the sound encoder's last packets, written at the end
    uint64_t lastPicture_ = 0, lastProgress_ = 0;
    // The preview pictures' converter, and the picture last sent.
    PackedPicture rgba_;
};

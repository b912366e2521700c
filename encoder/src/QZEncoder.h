// The encoder instance behind IQZEnc2: gathers the option pairs, then Run
// reads the descriptions, plays their groups into libx264 and AAC, and
// moves the finished movie into place. The pictures are decoded and fitted
// on a thread of their own, and the sound made and encoded on another,
// while Run's thread encodes the pictures and writes the movie (or all on
// one thread, when asked or when the process has one processor; the movie
// is the same).
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "EncoderOptions.h"
#include "EncoderResult.h"
#include "PieceQueue.h"
#include "StopSignal.h"
#include "qzencoder2/IQZEnc2.h"

struct SwsContext;
struct AVFrame;

class QZEncoder final : public IQZEnc2 {
public:
    QZEncoder() = default;
    ~QZEncoder();

    int GetVersion() override { return QZENC2_VERSION; }
    int Open() override { return 0; }
    int SetOption(const char* key, const char* value) override;
    int Run() override;
    int Stop() override;
    int Close() override { return 0; }
    int SetCallback(IQZEnc2_CB* callback) override;

private:
    struct Job;

    // The encode in its stages, as FFmpeg's transcoding example has them:
    // open the inputs and the output; make the pieces of the movie, the next
    // picture (VideoStep) or block of encoded sound (SoundMaker::Make), and
    // write each (WriteStep) in the order of their movie times (VideoIsNext),
    // until both streams are done; flush the encoders, then put the movie in
    // place. Each gives 0 or a QZEncoderResult; a stop turns any failure
    // into QZENC_ERR_STOPPED.
    int Encode();
    int EncodeJob(Job& job);
    int OpenStage(Job& job);
    int VideoStep(Job& job, MoviePiece* piece);
    static bool VideoIsNext(const Job& job);
    int WriteStep(Job& job, MoviePiece& piece);
    int FinishStage(Job& job);
    // The result of a failed stage: removes the partial file.
    int Fail(Job& job, int code);
    void Emit(int type, void* data);
    void EmitProgress(const Job& job, int64_t percent, int64_t timeUs);
    void SendPicture(const AVFrame* picture, int64_t index);

    EncoderOptions options_;
    IQZEnc2_CB* callback_ = nullptr;
    // Stop's request, sticky; read by both threads of a run.
    StopSignal stop_;
    // Ends the making sides: raised by Stop (through stop_) or when the run
    // fails; the sources watch it.
    StopSignal cancel_{&stop_};
    // The made pictures and blocks of sound on their way to the writer;
    // Stop wakes their waits.
    PieceQueue pictures_{&cancel_};
    PieceQueue sound_{&cancel_};
    std::atomic<bool> started_{false};
    // The preview pictures' converter: the writing side's alone.
    SwsContext* rgba_ = nullptr;
    std::vector<uint8_t> rgbaPixels_;
};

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

#include "EncoderOptions.h"
#include "EncoderResult.h"
#include "PieceQueue.h"
#include "StopSignal.h"
#include "qzencoder2/IQZEnc2.h"

class QZEncoder final : public IQZEnc2 {
public:
    QZEncoder() = default;

    int GetVersion() override { return QZENC2_VERSION; }
    int Open() override { return 0; }
    int SetOption(const char* key, const char* value) override;
    int Run() override;
    int Stop() override;
    int Close() override { return 0; }
    int SetCallback(IQZEnc2_CB* callback) override;

private:
    struct Job;

    // The encode in its stages: open the inputs and the output; make the
    // pieces of the movie (the pictures' side, PictureMaker, and the sound's,
    // SoundMaker) and write each (MovieOutput) in the order of their movie
    // times, until both streams are done; flush the encoders, then put the
    // movie in place.
    // Each gives 0 or a QZEncoderResult; a stop turns any failure into
    // QZENC_ERR_STOPPED.
    int Encode();
    int EncodeJob(Job& job);
    int OpenStage(Job& job);
    int FinishStage(Job& job);
    // The result of a failed step: removes the partial file (wherever its
    // folder now is; the one the run made, no other) and keeps the failure, as the side or stage that failed
    // told it, for the failure event at the end of Run.
    int Fail(Job& job, const RunFailure& failure);
    int Fail(Job& job, int code, const char* step, std::string detail = std::string());
    void Emit(int type, void* data);

    EncoderOptions options_;
    IQZEnc2_CB* callback_ = nullptr;
    // Stop's request, sticky; read by every thread of a run.
    StopSignal stop_;
    // Ends the making sides: raised by Stop (through stop_) or when the run
    // fails; the sources watch it.
    StopSignal cancel_{&stop_};
    // The made pictures and blocks of sound on their way to the writing
    // side: the only way between the sides. Stop wakes their waits.
    PieceQueue pictures_{&cancel_};
    PieceQueue sound_{&cancel_};
    std::atomic<bool> started_{false};
};

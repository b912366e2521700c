// The encoder instance behind IQZEnc2: gathers the option pairs, then Run
// reads the descriptions, plays their groups into libx264 and AAC, and
// moves the finished movie into place.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "EncoderOptions.h"
#include "StopSignal.h"
#include "qzencoder2/IQZEnc2.h"

struct SwsContext;
struct AVFrame;

// Results of Run besides 0 (the movie was written).
enum QZEncoderResult {
    QZENC_ERR_STATE = -1,        // Run called twice, or no input or output was given
    QZENC_ERR_DESCRIPTION = -2,  // a description cannot be read or is malformed
    QZENC_ERR_OUTPUT = -3,       // the output cannot be written or put in place
    QZENC_ERR_ENCODE = -4,       // the encoders failed
    QZENC_ERR_STOPPED = -5,      // Stop was called
};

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
    // open the inputs and the output, one step per stream until both are
    // done, flush the encoders, then put the movie in place. Each gives 0 or a
    // QZEncoderResult; a stop turns any failure into QZENC_ERR_STOPPED.
    int Encode();
    int OpenStage(Job& job);
    int VideoStep(Job& job);
    int AudioStep(Job& job);
    int FinishStage(Job& job);
    // The result of a failed stage: removes the partial file.
    int Fail(Job& job, int code);
    void Emit(int type, void* data);
    void EmitProgress(const Job& job, int64_t percent, int64_t timeUs);
    void SendPicture(const AVFrame* picture, int64_t index);

    EncoderOptions options_;
    IQZEnc2_CB* callback_ = nullptr;
    StopSignal stop_;
    std::atomic<bool> started_{false};
    SwsContext* rgba_ = nullptr;
    std::vector<uint8_t> rgbaPixels_;
};

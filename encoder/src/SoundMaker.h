// The movie's sound, block by block: the main group (or silence) with the
// microphone group mixed in, at one rate and channel count, encoded to
// AAC-LC. Each block of the encoder's frame size is one piece of the movie;
// the last one also carries what the encoder gives when it is drained. Made
// on a thread of its own when the export is overlapped; nothing else
// touches it then.
#pragma once

#include <stdint.h>

#include <memory>

#include "EncoderResult.h"
#include "FFmpegHolders.h"
#include "MovieWriter.h"
#include "MulsrcDescription.h"

class AudioSequence;
class StopSignal;
struct MoviePiece;

class SoundMaker {
public:
    // The sources give up when stop is raised.
    SoundMaker(int sampleRate, int channels, StopSignal* stop);
    SoundMaker(const SoundMaker&) = delete;
    SoundMaker& operator=(const SoundMaker&) = delete;
    ~SoundMaker();

    // Opens the groups that are given (either may be NULL) and the encoder,
    // its headers global when the movie's format wants them so: 0,
    // QZENC_ERR_MEMORY when out of memory, QZENC_ERR_ENCODE when the encoder
    // cannot be opened (kept in Failure, "sound sources").
    int Open(const MulsrcGroup* main, const MulsrcGroup* mic, bool globalHeader);

    // What the movie's sound stream carries, from the opened encoder; false
    // when out of memory.
    bool Stream(MovieSoundStream* stream) const;
    int64_t SampleCount() const { return sampleCount_; }

    // The next block into piece: 0; kNoMorePieces after the last one;
    // QZENC_ERR_STOPPED when stopped, QZENC_ERR_MEMORY when out of memory,
    // QZENC_ERR_ENCODE when the encoder fails (kept in Failure, "making sound").
    int Make(MoviePiece* piece);
    RunFailure& Failure() { return failure_; }

private:
    // Sends the samples (NULL: the end) and appends what comes out: 0 or the failure.
    int Encode(AVFrame* samples, PacketList* packets);

    int rate_, channels_;
    StopSignal* stop_;
    std::unique_ptr<AudioSequence> main_, mic_;
    CodecContextPtr encoder_;
    FramePtr micBlock_;  // the microphone's samples of a block, mixed in
    int blockSize_ = 1024;
    int64_t sampleCount_ = 0;
    int64_t made_ = 0;  // samples made so far
    int64_t pts_ = 0;   // of the next block, in samples
    RunFailure failure_;
};

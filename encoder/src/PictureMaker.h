// The movie's pictures, one piece each: the video group's pictures, decoded
// and fitted (VideoSequence, with its pool of fitters), each piece a
// reference of its own. Made on a thread of its own when the export is
// overlapped; nothing else touches it then.
#pragma once

#include <stdint.h>

#include "EncoderResult.h"
#include "MulsrcDescription.h"
#include "VideoSequence.h"

class StopSignal;
struct MoviePiece;

class PictureMaker {
public:
    // fitters: the threads that fit pictures (0: each is fitted when made).
    PictureMaker(const MulsrcGroup& group, int width, int height, int fitters, StopSignal* stop);
    PictureMaker(const PictureMaker&) = delete;
    PictureMaker& operator=(const PictureMaker&) = delete;

    bool Init() { return sequence_.Init(); }  // false only when out of memory
    int64_t FrameCount() const { return sequence_.FrameCount(); }

    // The next picture into piece: 0; kNoMorePieces after the last one;
    // QZENC_ERR_STOPPED when stopped, QZENC_ERR_MEMORY when out of memory
    // (kept in Failure, "making pictures").
    int Make(MoviePiece* piece);
    RunFailure& Failure() { return failure_; }

private:
    VideoSequence sequence_;
    StopSignal* stop_;
    int64_t made_ = 0;  // pictures made so far
    RunFailure failure_;
};

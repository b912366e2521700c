#include "PictureMaker.h"

#include "EncoderResult.h"
#include "MakeAndWrite.h"
#include "PieceQueue.h"
#include "StopSignal.h"

PictureMaker::PictureMaker(const MulsrcGroup& group, int width, int height, int fitters, StopSignal* stop)
    : sequence_(group, width, height, fitters, stop), stop_(stop) {}

int PictureMaker::Make(MoviePiece* piece) {
    if (made_ >= sequence_.FrameCount())
        return kNoMorePieces;
    const AVFrame* picture = sequence_.Picture(made_);
    // The sequence gives no picture when stopped or out of memory.
    if (!picture)
        return stop_->Raised() ? QZENC_ERR_STOPPED : QZENC_ERR_MEMORY;
    // A reference of its own: the sequence reuses its frames, not their pictures.
    piece->picture.reset(av_frame_alloc());
    if (!piece->picture || av_frame_ref(piece->picture.get(), picture) < 0)
        return QZENC_ERR_MEMORY;
    piece->index = made_++;
    return 0;
}

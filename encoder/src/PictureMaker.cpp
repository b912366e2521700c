#include "PictureMaker.h"

#include <new>

#include "common/ErrorText.h"
#include "FaultPoint.h"
#include "MakeAndWrite.h"
#include "PieceQueue.h"
#include "StopSignal.h"

PictureMaker::PictureMaker(const MulsrcGroup& group, int width, int height, int fitters, StopSignal* stop)
    : sequence_(group, width, height, fitters, stop), stop_(stop) {}

int PictureMaker::Make(MoviePiece* piece) {
    const char* step = "making pictures";
    if (made_ >= sequence_.FrameCount())
        return kNoMorePieces;
    if (FaultAt(step))
        throw std::bad_alloc();
    const AVFrame* picture = sequence_.Picture(made_);
    // The sequence gives no picture when stopped or out of memory.
    if (!picture)
        return stop_->Raised() ? QZENC_ERR_STOPPED : failure_.Set(step, QZENC_ERR_MEMORY);
    // A reference of its own: the sequence reuses its frames, not their pictures.
    piece->picture.reset(av_frame_alloc());
    if (!piece->picture)
        return failure_.Set(step, QZENC_ERR_MEMORY);
    if (int ret = av_frame_ref(piece->picture.get(), picture); ret < 0)
        return failure_.Set(step, FFmpegResult(ret, QZENC_ERR_MEMORY), FFmpegErrorText(ret));
    piece->index = made_++;
    sequence_.TakeDamaged(&piece->damaged);
    return 0;
}

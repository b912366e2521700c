#include "MakeAndWrite.h"

#include <process.h>

#include <utility>

#include "EncoderResult.h"
#include "StopSignal.h"

namespace {

struct Maker {
    PieceQueue* queue;
    const StopSignal* cancel;
    const MakePieceFn* make;
};

// The making thread: pieces into the queue until the last one, a failure or
// a cancel; the queue is closed with the outcome in every case.
unsigned __stdcall MakerThread(void* param) {
    Maker& m = *static_cast<Maker*>(param);
    int result = 0;
    for (;;) {
        if (m.cancel->Raised()) {
            result = QZENC_ERR_STOPPED;
            break;
        }
        MoviePiece piece;
        result = (*m.make)(&piece);
        if (result != 0)
            break;
        if (!m.queue->Push(std::move(piece))) {
            result = QZENC_ERR_STOPPED;
            break;
        }
    }
    m.queue->Close(result == kNoMorePieces ? 0 : result);
    return 0;
}

}  // namespace

int MakeAndWriteSerial(const StopSignal& stop, const MakePieceFn& make, const WritePieceFn& write) {
    for (;;) {
        if (stop.Raised())
            return QZENC_ERR_STOPPED;
        MoviePiece piece;
        int result = make(&piece);
        if (result == kNoMorePieces)
            return 0;
        if (result == 0)
            result = write(piece);
        if (result != 0)
            return result;
    }
}

int MakeAndWriteOverlapped(PieceQueue& queue, StopSignal& cancel, const MakePieceFn& make, const WritePieceFn& write) {
    queue.Reset();
    Maker maker{&queue, &cancel, &make};
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &MakerThread, &maker, 0, nullptr));
    if (!thread)
        return MakeAndWriteSerial(cancel, make, write);
    int result = 0;
    MoviePiece piece;
    while (result == 0 && queue.Pop(&piece))
        result = write(piece);
    if (result == 0) {
        result = cancel.Raised() ? QZENC_ERR_STOPPED : queue.Result();
    } else {
        cancel.Raise();
        queue.Wake();
    }
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    queue.Reset();
    return result;
}

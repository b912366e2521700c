#include "MakeAndWrite.h"

#include <new>
#include <utility>

#include "EncoderResult.h"
#include "JoinedThread.h"
#include "StopSignal.h"

namespace {

struct Maker {
    const PieceSource* source;
    const StopSignal* cancel;
    JoinedThread thread;  // none when the pieces are made on the writing thread
};

// Pieces into the queue until the last one, a failure or a cancel: the outcome.
int MakeInto(const Maker& m) {
    for (;;) {
        if (m.cancel->Raised())
            return QZENC_ERR_STOPPED;
        MoviePiece piece;
        int result = m.source->make(&piece);
        if (result != 0)
            return result;
        if (!m.source->queue->Push(std::move(piece)))
            return QZENC_ERR_STOPPED;
    }
}

// A making thread. The queue is closed with the outcome in every case, even
// when memory runs out: the writer then ends the run and joins this thread.
unsigned __stdcall MakerThread(void* param) {
    const Maker& m = *static_cast<Maker*>(param);
    int result = 0;
    try {
        result = MakeInto(m);
    } catch (const std::bad_alloc&) {
        result = QZENC_ERR_MEMORY;
    }
    m.source->queue->Close(result == kNoMorePieces ? 0 : result);
    return 0;
}

// The next piece of a source: from its queue when a thread makes it, else
// made here. 0, kNoMorePieces, or the failure.
int NextPiece(const PieceSource& source, const Maker& maker, const StopSignal& cancel, MoviePiece* piece) {
    if (!maker.thread.Running())
        return source.make(piece);
    if (source.queue->Pop(piece))
        return 0;
    if (cancel.Raised())
        return QZENC_ERR_STOPPED;
    int result = source.queue->Result();
    return result == 0 ? kNoMorePieces : result;
}

// The pieces in the order next gives, until every piece is written (true),
// the source asked for has no more, or a failure; *result is 0 or the failure.
bool WriteInTurn(const std::vector<PieceSource>& sources, const std::vector<Maker>& makers, const StopSignal& cancel,
                 const NextSourceFn& next, const WritePieceFn& write, int* result) {
    for (;;) {
        if (cancel.Raised()) {
            *result = QZENC_ERR_STOPPED;
            return false;
        }
        int s = next();
        if (s < 0)
            return true;
        MoviePiece piece;
        *result = NextPiece(sources[size_t(s)], makers[size_t(s)], cancel, &piece);
        if (*result == 0)
            *result = write(piece);
        if (*result != 0) {
            if (*result == kNoMorePieces)
                *result = 0;
            return false;
        }
    }
}

}  // namespace

int MakeAndWrite(StopSignal& cancel, const std::vector<PieceSource>& sources, const NextSourceFn& next,
                 const WritePieceFn& write, bool overlapped) {
    std::vector<Maker> makers(sources.size());
    for (size_t i = 0; i < sources.size(); i++) {
        makers[i].source = &sources[i];
        makers[i].cancel = &cancel;
        if (overlapped) {
            sources[i].queue->Reset();
            makers[i].thread.Start(&MakerThread, &makers[i]);
        }
    }
    int result = 0;
    bool allWritten = false;
    // Memory that runs out here fails the run like any failure: the making
    // threads are still cancelled and joined below.
    try {
        allWritten = WriteInTurn(sources, makers, cancel, next, write, &result);
    } catch (const std::bad_alloc&) {
        result = QZENC_ERR_MEMORY;
    }
    // Every piece written: a making thread has nothing more to give (a piece
    // beyond the last one would hold it in a full queue).
    for (Maker& m : makers) {
        MoviePiece extra;
        if (allWritten && m.thread.Running() && m.source->queue->Pop(&extra))
            result = QZENC_ERR_ENCODE;
    }
    if (result != 0)
        cancel.Raise();
    for (Maker& m : makers) {
        if (!m.thread.Running())
            continue;
        m.source->queue->Wake();
        m.thread.Join();
        m.source->queue->Reset();
    }
    return result;
}

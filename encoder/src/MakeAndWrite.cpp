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

// Keeps a side's failure where the side has a record for it, unless the
// side kept one itself; gives the result.
int Kept(RunFailure* failure, const char* step, int result) {
    if (failure && result < 0 && result != QZENC_ERR_STOPPED)
        failure->Set(step, result);
    return result;
}

// One call of a side (making or writing a piece): memory that runs out in
// it is that side's failure, kept in its record.
template <class Call>
int OnSide(RunFailure* failure, const char* step, Call call) {
    int result = 0;
    try {
        result = call();
    } catch (const std::bad_alloc&) {
        result = QZENC_ERR_MEMORY;
    }
    return Kept(failure, step, result);
}

// One piece of a source, on the thread that makes the source's pieces.
int MakeOne(const PieceSource& source, MoviePiece* piece) {
    return OnSide(source.failure, source.step, [&] { return source.make(piece); });
}

// Pieces into the queue until the last one, a failure or a cancel: the outcome.
int MakeInto(const Maker& m) {
    for (;;) {
        if (m.cancel->Raised())
            return QZENC_ERR_STOPPED;
        MoviePiece piece;
        int result = MakeOne(*m.source, &piece);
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
        result = Kept(m.source->failure, m.source->step, QZENC_ERR_MEMORY);
    }
    m.source->queue->Close(result == kNoMorePieces ? 0 : result);
    return 0;
}

// The next piece of a source: from its queue when a thread makes it, else
// made here. 0, kNoMorePieces, or the failure.
int NextPiece(const PieceSource& source, const Maker& maker, const StopSignal& cancel, MoviePiece* piece) {
    if (!maker.thread.Running())
        return MakeOne(source, piece);
    if (source.queue->Pop(piece))
        return 0;
    if (cancel.Raised())
        return QZENC_ERR_STOPPED;
    int result = source.queue->Result();
    return result == 0 ? kNoMorePieces : result;
}

// One piece written.
int WriteOne(const PieceWriter& writer, MoviePiece& piece) {
    return OnSide(writer.failure, writer.step, [&] { return writer.write(piece); });
}

// The pieces in the order next gives, until every piece is written (true),
// the source asked for has no more, or a failure; *result is 0 or the
// failure, *failed the record of the side that failed.
bool WriteInTurn(const std::vector<PieceSource>& sources, const std::vector<Maker>& makers, const StopSignal& cancel,
                 const NextSourceFn& next, const PieceWriter& writer, int* result, const RunFailure** failed) {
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
        *failed = sources[size_t(s)].failure;
        if (*result == 0) {
            *result = WriteOne(writer, piece);
            *failed = writer.failure;
        }
        if (*result != 0) {
            if (*result == kNoMorePieces)
                *result = 0;
            return false;
        }
    }
}

}  // namespace

int MakeAndWrite(StopSignal& cancel, const std::vector<PieceSource>& sources, const NextSourceFn& next,
                 const PieceWriter& writer, bool overlapped, const RunFailure** failed) {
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
    const RunFailure* failedSide = nullptr;
    bool allWritten = false;
    // Memory that runs out here, outside the sides' own calls, is the
    // writer's: the making threads are still cancelled and joined below.
    try {
        allWritten = WriteInTurn(sources, makers, cancel, next, writer, &result, &failedSide);
    } catch (const std::bad_alloc&) {
        result = Kept(writer.failure, writer.step, QZENC_ERR_MEMORY);
        failedSide = writer.failure;
    }
    // Every piece written: a making thread has nothing more to give (a piece
    // beyond the last one would hold it in a full queue).
    std::vector<const PieceSource*> overran;
    for (Maker& m : makers) {
        MoviePiece extra;
        if (allWritten && m.thread.Running() && m.source->queue->Pop(&extra)) {
            result = QZENC_ERR_ENCODE;
            overran.push_back(m.source);
        }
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
    // A source that made more pieces than the movie holds failed; its thread
    // has ended, so its record is this thread's now.
    for (const PieceSource* source : overran) {
        Kept(source->failure, source->step, QZENC_ERR_ENCODE);
        failedSide = source->failure;
    }
    if (failed)
        *failed = result != 0 && result != QZENC_ERR_STOPPED ? failedSide : nullptr;
    return result;
}

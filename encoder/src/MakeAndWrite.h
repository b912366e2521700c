// Making the pieces of a movie and writing them: on one thread by turns, or
// overlapped, each source (the pictures: read, decoded and fitted; the sound:
// read, mixed and encoded) on a thread of its own while this one encodes the
// pictures and writes. The
// movie is the same either way: each source's pieces are written in the
// order they were made, the sources' pieces in the order `next` gives.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "EncoderResult.h"
#include "PieceQueue.h"

class StopSignal;

// make gives the next piece and 0, kNoMorePieces after the last one, or a
// negative failure; write takes each piece in turn and gives 0 or a negative
// failure. Both give QZENC_ERR_STOPPED when they see their stop signal.
constexpr int kNoMorePieces = 1;
using MakePieceFn = std::function<int(MoviePiece* piece)>;
using WritePieceFn = std::function<int(MoviePiece& piece)>;

// One source of pieces, and the queue that carries them to the writer when
// it is made on a thread of its own (the queue must watch the run's cancel
// signal). failure (when given) is where the source keeps what failed in
// making it, under step: make sets it where it fails; memory that runs out
// while a piece is made, or a failure make did not keep, is set here. Only
// the thread that makes the source's pieces writes it.
struct PieceSource {
    MakePieceFn make;
    PieceQueue* queue = nullptr;
    RunFailure* failure = nullptr;
    const char* step = nullptr;
};
// The writing side: write, and where its failures are kept, as a source's.
struct PieceWriter {
    PieceWriter(WritePieceFn fn, RunFailure* kept = nullptr, const char* name = nullptr)
        : write(std::move(fn)), failure(kept), step(name) {}

    WritePieceFn write;
    RunFailure* failure;
    const char* step;
};
// The index of the source whose piece is written next, by what has been
// written so far; -1 once every piece has been written.
using NextSourceFn = std::function<int()>;

// The pieces of the sources, written in the order next gives, until next
// gives -1 or the source asked for has no more pieces. 0 when every piece
// was written, else the first failure, whose side's record *failed (when
// given) then points at; QZENC_ERR_STOPPED before the next piece once
// cancel is raised.
//
// Overlapped, each source is made on a thread of its own into its queue (a
// source whose thread cannot be started is made here, as on one thread). A
// raised cancel (Stop) ends every side at once; so does a failure to write,
// or to make, for which cancel is raised here, so that the other sides give
// up even inside a blocked read; a failure to make ends the run once what
// was made before it is written. Memory that runs out (std::bad_alloc) on
// either side is such a failure, QZENC_ERR_MEMORY. Every making thread has
// ended and the queues are empty when this returns.
int MakeAndWrite(StopSignal& cancel, const std::vector<PieceSource>& sources, const NextSourceFn& next,
                 const PieceWriter& writer, bool overlapped, const RunFailure** failed = nullptr);

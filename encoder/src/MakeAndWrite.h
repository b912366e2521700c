// Making the pieces of a movie and writing them: on one thread by turns, or
// overlapped on two as FFmpeg's threaded transcoding does, the sources read,
// decoded and fitted on a thread of their own while this one encodes and
// writes. The movie is the same either way: the pieces are written in the
// order they were made.
#pragma once

#include <functional>

#include "PieceQueue.h"

class StopSignal;

// make gives the next piece and 0, kNoMorePieces after the last one, or a
// negative failure; write takes each piece in turn and gives 0 or a negative
// failure. Both give QZENC_ERR_STOPPED when they see their stop signal.
constexpr int kNoMorePieces = 1;
using MakePieceFn = std::function<int(MoviePiece* piece)>;
using WritePieceFn = std::function<int(MoviePiece& piece)>;

// make, write, make, ... on this thread; QZENC_ERR_STOPPED before the next
// piece once stop is raised. 0 when every piece was written, else the first
// failure.
int MakeAndWriteSerial(const StopSignal& stop, const MakePieceFn& make, const WritePieceFn& write);

// make on a thread of its own into queue, write on this one. A raised
// cancel (Stop) ends both sides at once; so does a failure to write, for
// which cancel is raised here, so that the making side gives up even inside
// a blocked read; a failure to make ends the run once what was made before
// it is written. The making thread has ended and the queue is empty when
// this returns; the result is as MakeAndWriteSerial's. Runs serially when no
// thread can be started. queue must watch cancel.
int MakeAndWriteOverlapped(PieceQueue& queue, StopSignal& cancel, const MakePieceFn& make, const WritePieceFn& write);

// The ready pieces of one side of a movie (its pictures, or its sound), in
// the order they were made, between the thread that makes them (reads,
// decodes and fits the pictures, or reads, mixes and encodes the sound) and
// the thread that encodes the pictures and writes the movie. Bounded, so
// memory stays flat however long the movie is.
#pragma once

#include <windows.h>

#include <stddef.h>
#include <stdint.h>

#include <deque>

#include "DamagedPiece.h"
#include "FFmpegHolders.h"

class StopSignal;

// One piece of the movie: a picture and its number, or the AAC packets of
// one block of samples (none while the encoder fills its delay); the last
// block also carries the packets the encoder gave when it was drained. Each
// carries the pieces of the description found damaged while it was made.
struct MoviePiece {
    bool Video() const { return picture != nullptr; }

    FramePtr picture;
    int64_t index = 0;  // the picture's number
    PacketList sound;
    int samples = 0;  // in the block
    PacketList drained;
    DamagedPieces damaged;
};

// Shared by the making thread (Push, Close), the writing thread (Pop, Result)
// and whoever raises the cancel signal (Wake). One lock, lock_, guards every
// field below it; room_ wakes a Push that waits for space, ready_ a Pop that
// waits for a piece. A raised cancel signal ends both waits: whoever raises
// it calls Wake afterwards.
class PieceQueue {
public:
    // A few pictures smooth out the two sides' uneven paces; the bound on
    // pieces keeps the sound's queue, which holds no pictures, bounded.
    static constexpr size_t kMaxPictures = 4;
    static constexpr size_t kMaxPieces = 24;

    explicit PieceQueue(const StopSignal* cancel) : cancel_(cancel) {}
    PieceQueue(const PieceQueue&) = delete;
    PieceQueue& operator=(const PieceQueue&) = delete;

    // Waits for room and appends the piece; false (the piece dropped) when
    // cancelled.
    bool Push(MoviePiece&& piece);
    // No more pieces will come: result is 0 when all were made, else the
    // making side's failure.
    void Close(int result);
    // Waits for the next piece; false when there is none: closed and empty,
    // or cancelled.
    bool Pop(MoviePiece* piece);
    // The result given to Close (0 before).
    int Result();
    // Both waits look at the cancel signal again.
    void Wake();
    // Frees what is left and opens the queue for another run.
    void Reset();

private:
    const StopSignal* cancel_;
    SRWLOCK lock_ = SRWLOCK_INIT;
    CONDITION_VARIABLE room_ = CONDITION_VARIABLE_INIT;
    CONDITION_VARIABLE ready_ = CONDITION_VARIABLE_INIT;
    std::deque<MoviePiece> pieces_;
    size_t pictures_ = 0;  // the video pieces among them
    bool closed_ = false;
    int result_ = 0;
};

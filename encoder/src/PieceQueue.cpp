/*
 * Push and Pop wait on room_ and ready_ under lock_, and each wakes the other side after it
 * changes the queue. Once Close is called and the queue is empty, Pop returns false. A raised
 * cancel ends both waits with false.
 */
#include "PieceQueue.h"

#include <utility>

#include "SrwHold.h"
#include "StopSignal.h"

bool PieceQueue::Push(MoviePiece&& piece) {
    SrwHold hold(&lock_);
    // The queue is full at four pictures or at 24 pieces, whichever comes first; sound pieces
    // count only toward the 24.
    while (!cancel_->Raised() && (pictures_ >= kMaxPictures || pieces_.size() >= kMaxPieces))
        SleepConditionVariableSRW(&room_, &lock_, INFINITE, 0);
    if (cancel_->Raised())
        return false;
    pictures_ += piece.Video() ? 1 : 0;
    pieces_.push_back(std::move(piece));
    WakeConditionVariable(&ready_);
    return true;
}

void PieceQueue::Close(int result) {
    SrwHold hold(&lock_);
    closed_ = true;
    result_ = result;
    WakeAllConditionVariable(&ready_);
}

bool PieceQueue::Pop(MoviePiece* piece) {
    SrwHold hold(&lock_);
    while (!cancel_->Raised() && pieces_.empty() && !closed_)
        SleepConditionVariableSRW(&ready_, &lock_, INFINITE, 0);
    // After Close, what remains is still handed out; a cancel returns false even with pieces left.
    if (cancel_->Raised() || pieces_.empty())
        return false;
    *piece = std::move(pieces_.front());
    pieces_.pop_front();
    pictures_ -= piece->Video() ? 1 : 0;
    WakeConditionVariable(&room_);
    return true;
}

int PieceQueue::Result() {
    SrwHold hold(&lock_);
    return result_;
}

void PieceQueue::Wake() {
    // Taken so that a side between its look at the signal and its sleep
    // cannot miss the wake.
    SrwHold hold(&lock_);
    WakeAllConditionVariable(&room_);
    WakeAllConditionVariable(&ready_);
}

void PieceQueue::Reset() {
    std::deque<MoviePiece> left;
    {
        SrwHold hold(&lock_);
        // The pieces are swapped out here and freed only when left goes out of scope, after the
        // lock is released.
        left.swap(pieces_);
        pictures_ = 0;
        closed_ = false;
        result_ = 0;
    }
}

#include "PieceQueue.h"

#include <utility>

#include "StopSignal.h"

namespace {

// Holds an SRW lock exclusively for its scope.
class Hold {
public:
    explicit Hold(SRWLOCK* lock) : lock_(lock) { AcquireSRWLockExclusive(lock_); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold() { ReleaseSRWLockExclusive(lock_); }

private:
    SRWLOCK* lock_;
};

}  // namespace

bool PieceQueue::Push(MoviePiece&& piece) {
    Hold hold(&lock_);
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
    Hold hold(&lock_);
    closed_ = true;
    result_ = result;
    WakeAllConditionVariable(&ready_);
}

bool PieceQueue::Pop(MoviePiece* piece) {
    Hold hold(&lock_);
    while (!cancel_->Raised() && pieces_.empty() && !closed_)
        SleepConditionVariableSRW(&ready_, &lock_, INFINITE, 0);
    if (cancel_->Raised() || pieces_.empty())
        return false;
    *piece = std::move(pieces_.front());
    pieces_.pop_front();
    pictures_ -= piece->Video() ? 1 : 0;
    WakeConditionVariable(&room_);
    return true;
}

int PieceQueue::Result() {
    Hold hold(&lock_);
    return result_;
}

void PieceQueue::Wake() {
    // Taken so that a side between its look at the signal and its sleep
    // cannot miss the wake.
    Hold hold(&lock_);
    WakeAllConditionVariable(&room_);
    WakeAllConditionVariable(&ready_);
}

void PieceQueue::Reset() {
    std::deque<MoviePiece> left;
    {
        Hold hold(&lock_);
        left.swap(pieces_);
        pictures_ = 0;
        closed_ = false;
        result_ = 0;
    }
}

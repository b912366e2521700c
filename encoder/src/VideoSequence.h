// The pictures of a video group at a constant 30 frames per second: its
// tracks back to back, each from its offset for its length, each picture
// shown from its own time on. A track shorter than its length repeats its
// last picture (black when it has none); a file that cannot be read is black
// for its length; over a stretch the decoder cannot decode the newest good
// picture is held, and the pictures after it come at their times. A file
// found damaged is told, once.
// Pictures are decoded a few ahead of the one asked for, so that a pool of
// fitters can fit several at once; the pictures are the same however many
// fit them.
#pragma once

#include <stdint.h>

#include <deque>
#include <memory>
#include <vector>

#include "DamagedPiece.h"
#include "FFmpegHolders.h"
#include "MulsrcDescription.h"

class FitterPool;
class MediaInput;
class StopSignal;

class VideoSequence {
public:
    static constexpr int kFps = 30;

    // fitters: the threads that fit pictures (0: each is fitted when asked for).
    VideoSequence(const MulsrcGroup& group, int width, int height, int fitters, StopSignal* stop);
    VideoSequence(const VideoSequence&) = delete;
    VideoSequence& operator=(const VideoSequence&) = delete;
    ~VideoSequence();

    bool Init();  // false only when out of memory

    int64_t FrameCount() const { return frameCount_; }
    // Picture number `index` (asked 0, 1, 2, ... in turn), width x height
    // yuv420p, owned by the sequence until the next call; NULL when stopped
    // or out of memory.
    const AVFrame* Picture(int64_t index);
    // Moves the pieces found damaged so far to the end of list.
    void TakeDamaged(DamagedPieces* list) { MoveDamagedPieces(&damaged_, list); }

private:
    // What an output picture shows: black, the fit of a newly shown
    // picture (given to the pool), or the same as the one before.
    enum class Shows { kBlack, kNewFit, kSame };
    // At most this many output pictures are planned ahead.
    static constexpr size_t kMaxPlanned = 32;

    void OpenTrack(size_t track);
    void CloseTrack();
    // Tells the open track's damage and closes its file: the last picture is held.
    void EndInput();
    bool Advance(int64_t mediaUs);  // the shown picture for this media time
    // Plans the next output picture; false when out of memory.
    bool Plan();

    std::vector<MulsrcTrack> tracks_;
    std::vector<int64_t> trackStartUs_;  // cumulative timeline
    int width_, height_, fitters_;
    StopSignal* stop_;
    int64_t frameCount_ = 0;

    size_t track_ = SIZE_MAX;  // the open track
    std::unique_ptr<MediaInput> input_;
    FramePtr shown_;    // the decoded picture on screen (none: empty)
    FramePtr pending_;  // the next decoded picture (none: empty)
    FramePtr black_;
    bool shownGiven_ = false;  // shown_ was given to the pool
    bool inputEnded_ = false;

    std::unique_ptr<FitterPool> pool_;
    std::deque<Shows> plan_;  // of the pictures after the last one asked for
    int64_t planned_ = 0;     // the next picture to plan
    FramePtr fitted_;         // the last fit taken (NULL: it failed, black)
    DamagedPieces damaged_;   // not taken yet
};

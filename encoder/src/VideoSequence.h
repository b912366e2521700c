// The pictures of a video group at a constant 30 frames per second: its
// tracks back to back, each from its offset for its length. A track shorter
// than its length repeats its last picture (black when it has none); a file
// that cannot be read is black for its length.
#pragma once

#include <stdint.h>

#include <memory>
#include <vector>

#include "MulsrcDescription.h"

extern "C" {
#include <libavutil/frame.h>
}

class MediaInput;
class PictureFitter;
class StopSignal;

class VideoSequence {
public:
    static constexpr int kFps = 30;

    VideoSequence(const MulsrcGroup& group, int width, int height, StopSignal* stop);
    VideoSequence(const VideoSequence&) = delete;
    VideoSequence& operator=(const VideoSequence&) = delete;
    ~VideoSequence();

    bool Init();  // false only when out of memory

    int64_t FrameCount() const { return frameCount_; }
    // Picture number `index` (asked in increasing order), width x height
    // yuv420p, owned by the sequence until the next call; NULL when stopped.
    const AVFrame* Picture(int64_t index);

private:
    void OpenTrack(size_t track);
    void CloseTrack();
    bool Advance(int64_t mediaUs);  // the shown picture for this media time

    std::vector<MulsrcTrack> tracks_;
    std::vector<int64_t> trackStartUs_;  // cumulative timeline
    int width_, height_;
    StopSignal* stop_;
    int64_t frameCount_ = 0;

    size_t track_ = SIZE_MAX;  // the open track
    std::unique_ptr<MediaInput> input_;
    std::unique_ptr<PictureFitter> fitter_;
    AVFrame* shown_ = nullptr;    // the decoded picture on screen (none: empty)
    AVFrame* pending_ = nullptr;  // the next decoded picture (none: empty)
    AVFrame* fitted_ = nullptr;   // shown_ fitted to the output frame
    AVFrame* black_ = nullptr;
    bool fittedValid_ = false;
    bool inputEnded_ = false;
};

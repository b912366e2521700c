#include "VideoSequence.h"

#include <string.h>

#include "FitterPool.h"
#include "MediaInput.h"
#include "StopSignal.h"

namespace {

// A picture stamped up to half an output frame late still counts as due.
constexpr int64_t kToleranceUs = 1000000 / VideoSequence::kFps / 2;

bool Empty(const AVFrame* f) { return f->buf[0] == nullptr; }

}  // namespace

VideoSequence::VideoSequence(const MulsrcGroup& group, int width, int height, int fitters, StopSignal* stop)
    : tracks_(group.tracks), width_(width), height_(height), fitters_(fitters), stop_(stop) {
    int64_t t = 0;
    for (const MulsrcTrack& track : tracks_) {
        trackStartUs_.push_back(t);
        t += track.durationUs;
    }
    // Every picture whose time lies before the end: ceil(total * fps).
    frameCount_ = (t * kFps + 999999) / 1000000;
}

VideoSequence::~VideoSequence() { CloseTrack(); }

bool VideoSequence::Init() {
    shown_.reset(av_frame_alloc());
    pending_.reset(av_frame_alloc());
    black_.reset(av_frame_alloc());
    pool_ = std::make_unique<FitterPool>(width_, height_, fitters_);
    if (!shown_ || !pending_ || !black_)
        return false;
    pool_->Start();
    black_->format = AV_PIX_FMT_YUV420P;
    black_->width = width_;
    black_->height = height_;
    if (av_frame_get_buffer(black_.get(), 0) < 0)
        return false;
    for (int y = 0; y < height_; y++)
        memset(black_->data[0] + y * black_->linesize[0], 16, width_);
    for (int p = 1; p < 3; p++)
        for (int y = 0; y < height_ / 2; y++)
            memset(black_->data[p] + y * black_->linesize[p], 128, width_ / 2);
    return true;
}

void VideoSequence::EndInput() {
    if (input_)
        input_->TellDamage(&damaged_);
    input_.reset();  // frees the decoder early; pictures are refcounted
    inputEnded_ = true;
}

void VideoSequence::CloseTrack() {
    EndInput();
    if (shown_)
        av_frame_unref(shown_.get());
    if (pending_)
        av_frame_unref(pending_.get());
    shownGiven_ = false;
    track_ = SIZE_MAX;
}

void VideoSequence::OpenTrack(size_t track) {
    CloseTrack();
    track_ = track;
    const MulsrcTrack& t = tracks_[track];
    input_ = std::make_unique<MediaInput>();
    inputEnded_ = false;
    if (!input_->Open(t.file, AVMEDIA_TYPE_VIDEO, t.startUs, stop_))
        EndInput();
}

bool VideoSequence::Advance(int64_t mediaUs) {
    bool changed = false;
    for (;;) {
        if (Empty(pending_.get()) && !inputEnded_) {
            bool decoded = input_->Decode(pending_.get());
            input_->TellDamage(&damaged_);
            if (!decoded)
                EndInput();
        }
        if (Empty(pending_.get()))
            break;
        int64_t t = input_ ? input_->FrameTimeUs(pending_.get()) : AV_NOPTS_VALUE;
        if (t == AV_NOPTS_VALUE ? changed : t > mediaUs + kToleranceUs)
            break;  // not due yet; an unstamped picture is due one per output picture
        av_frame_unref(shown_.get());
        av_frame_move_ref(shown_.get(), pending_.get());
        changed = true;
    }
    return changed;
}

bool VideoSequence::Plan() {
    // The picture's time on the group's timeline, and the track it falls in.
    int64_t timeUs = planned_ * 1000000 / kFps;
    size_t track = track_ == SIZE_MAX ? 0 : track_;
    while (track + 1 < tracks_.size() && timeUs >= trackStartUs_[track + 1])
        track++;
    if (track != track_)
        OpenTrack(track);
    const MulsrcTrack& t = tracks_[track];
    if (Advance(t.startUs + (timeUs - trackStartUs_[track])))
        shownGiven_ = false;
    Shows shows = Shows::kSame;
    if (Empty(shown_.get())) {
        shows = Shows::kBlack;
    } else if (!shownGiven_) {
        if (!pool_->Give(shown_.get(), t.transpose))
            return false;
        shownGiven_ = true;
        shows = Shows::kNewFit;
    }
    plan_.push_back(shows);
    planned_++;
    return true;
}

const AVFrame* VideoSequence::Picture(int64_t index) {
    // Planned ahead while the pool has room, and at least up to the picture asked for.
    while (planned_ < frameCount_ &&
           (planned_ <= index || (plan_.size() < kMaxPlanned && pool_->Waiting() < pool_->Depth()))) {
        if (stop_->Raised() || !Plan())
            return nullptr;
    }
    if (stop_->Raised())
        return nullptr;
    if (plan_.empty())
        return black_.get();  // past the end
    Shows shows = plan_.front();
    plan_.pop_front();
    if (shows == Shows::kNewFit)
        fitted_ = pool_->Take();
    // A picture the scaler cannot take shows as black.
    return shows == Shows::kBlack || !fitted_ ? black_.get() : fitted_.get();
}

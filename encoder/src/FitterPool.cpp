/*
 * Given pictures become jobs in jobs_, kept in the order given. Each worker takes the oldest job
 * not yet started, fits it with the lock released, then marks it done and wakes done_. Take waits
 * only for the front job, so results come back in the order given, however the fits finish.
 * Pictures that need no change skip the workers and are queued already done. When no worker thread
 * started, Take fits the front job itself with caller_. The destructor sets quit_ and joins every
 * thread.
 */
#include "FitterPool.h"


#include <new>
#include <utility>

#include "JoinedThread.h"
#include "PictureFitter.h"
#include "SrwHold.h"

struct FitterPool::Job {
    FramePtr picture;  // until it is fitted
    int transpose = -1;
    FramePtr fitted;  // NULL when it could not be fitted
    bool started = false, done = false;
};

// A thread's fitter, made again when the turn changes (and rebuilding its
// graph when the pictures' size does).
class FitterPool::Worker {
public:
    explicit Worker(FitterPool* owner) : pool(owner) {}

    FramePtr Fit(const AVFrame* picture, int transpose) {
        // The fitter is rebuilt when the turn changes. A failed nothrow allocation leaves fitter_
        // null, and that picture's result is then null.
        if (!fitter_ || fitter_->Transpose() != transpose)
            fitter_.reset(new (std::nothrow) PictureFitter(pool->width_, pool->height_, transpose));
        FramePtr out(av_frame_alloc());
        if (!fitter_ || !out || !fitter_->Fit(picture, out.get()))
            out.reset();
        return out;
    }

    FitterPool* pool;
    JoinedThread thread;

private:
    std::unique_ptr<PictureFitter> fitter_;
};

FitterPool::FitterPool(int width, int height, int workers) : width_(width), height_(height) {
    for (int i = 0; i < workers; i++)
        workers_.push_back(std::make_unique<Worker>(this));
}

FitterPool::~FitterPool() {
    {
        SrwHold hold(&lock_);
        quit_ = true;
        WakeAllConditionVariable(&work_);
    }
    for (auto& w : workers_)
        w->thread.Join();
}

void FitterPool::Start() {
    // i moves on only after a thread starts, because erase shifts the next worker into slot i.
    // With three workers where the second fails, two remain, and Depth gives 2.
    for (size_t i = 0; i < workers_.size();) {
        Worker* w = workers_[i].get();
        if (w->thread.Start(&WorkerThread, w))
            i++;
        else
            workers_.erase(workers_.begin() + ptrdiff_t(i));
    }
    // caller_ exists only when no thread runs, which is what tells Take to fit the pictures
    // itself.
    if (workers_.empty())
        caller_ = std::make_unique<Worker>(this);
}

unsigned __stdcall FitterPool::WorkerThread(void* param) {
    Worker* w = static_cast<Worker*>(param);
    w->pool->Work(*w);
    return 0;
}

void FitterPool::Work(Worker& worker) {
    SrwHold hold(&lock_);
    while (!quit_) {
        Job* job = nullptr;
        // The scan is made under the lock, and the first job not yet started is claimed, so two
        // workers never take the same job.
        for (auto& j : jobs_) {
            if (!j->started) {
                job = j.get();
                break;
            }
        }
        if (!job) {
            SleepConditionVariableSRW(&work_, &lock_, INFINITE, 0);
            continue;
        }
        // The job is this worker's until it is done: Give only appends and
        // Take only removes done jobs, so it is fitted without the lock.
        job->started = true;
        ReleaseSRWLockExclusive(&lock_);
        FramePtr fitted = worker.Fit(job->picture.get(), job->transpose);
        // The decoded picture is freed as soon as it is fitted, so a finished job holds only its
        // result.
        job->picture.reset();
        AcquireSRWLockExclusive(&lock_);
        job->fitted = std::move(fitted);
        job->done = true;
        // Every waiter is woken because Take waits only for the front job, and any job may be the
        // one that finished.
        WakeAllConditionVariable(&done_);
    }
}

bool FitterPool::Give(const AVFrame* picture, int transpose) {
    std::unique_ptr<Job> job(new (std::nothrow) Job);
    if (!job)
        return false;
    job->transpose = transpose;
    if (PictureFitter::PassesAsItIs(picture, width_, height_, transpose)) {
        // Nothing to do: no worker needs to see it.
        job->fitted.reset(av_frame_alloc());
        if (!job->fitted || !PictureFitter::PassOn(picture, job->fitted.get()))
            return false;
        // Marking the job started stops workers from taking it, and marking it done lets Take
        // return it in its turn.
        job->started = job->done = true;
    } else {
        job->picture.reset(av_frame_alloc());
        if (!job->picture || av_frame_ref(job->picture.get(), picture) < 0)
            return false;
    }
    SrwHold hold(&lock_);
    jobs_.push_back(std::move(job));
    WakeConditionVariable(&work_);
    return true;
}

FramePtr FitterPool::Take() {
    SrwHold hold(&lock_);
    if (jobs_.empty())
        return nullptr;
    Job* job = jobs_.front().get();
    // With caller_, the fit runs under the lock. No worker exists to contend for it.
    if (caller_ && !job->done) {
        // No worker: fitted here (nothing else touches the jobs).
        job->fitted = caller_->Fit(job->picture.get(), job->transpose);
        job->done = true;
    }
    // The loop sleeps again when the job that finished was not the front one.
    while (!job->done)
        SleepConditionVariableSRW(&done_, &lock_, INFINITE, 0);
    FramePtr fitted = std::move(job->fitted);
    jobs_.pop_front();
    return fitted;
}

size_t FitterPool::Waiting() {
    SrwHold hold(&lock_);
    return jobs_.size();
}

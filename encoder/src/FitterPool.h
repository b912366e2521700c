// Fits decoded pictures into output pictures (PictureFitter) on worker
// threads, several pictures at once, and hands the results back in the
// order the pictures were given: scaling big pictures is the slowest part
// of making a movie's pictures, and whole pictures fitted side by side (not
// slices of one) keep ahead even when the system runs a thread late. With
// no workers, Take fits each picture on the calling thread. The pixels are
// the same either way.
#pragma once

#include <windows.h>

#include <stddef.h>

#include <deque>
#include <memory>
#include <vector>

#include "FFmpegHolders.h"

class PictureFitter;

// Used by one thread (Give, Take) and its workers. One lock, lock_, guards
// the fields below it; work_ wakes a worker when a picture is given (or the
// pool ends), done_ wakes Take when a fit is done. Each worker's fitters are
// its own.
class FitterPool {
public:
    // workers: how many threads fit (0: Take fits on the calling thread).
    FitterPool(int width, int height, int workers);
    FitterPool(const FitterPool&) = delete;
    FitterPool& operator=(const FitterPool&) = delete;
    ~FitterPool();  // waits for the workers to end

    // Starts the workers, before the first Give; those that cannot be
    // started leave their share to the others, or to Take.
    void Start();

    // Queues a picture (taking a reference of its own) to be fitted with the
    // turn (as PictureFitter takes it); false when out of memory.
    bool Give(const AVFrame* picture, int transpose);
    // The fit of the oldest picture given and not yet taken, waited for;
    // NULL when that picture could not be fitted (or none was given).
    FramePtr Take();
    // Pictures given and not yet taken.
    size_t Waiting();
    // How many pictures are given ahead of the one taken: one per worker
    // (each holds its decoded picture too, so more would cost memory for
    // little speed).
    size_t Depth() const { return workers_.size(); }

private:
    struct Job;
    class Worker;
    static unsigned __stdcall WorkerThread(void* param);
    void Work(Worker& worker);

    int width_, height_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::unique_ptr<Worker> caller_;  // Take's own fitter, when no worker runs
    SRWLOCK lock_ = SRWLOCK_INIT;
    CONDITION_VARIABLE work_ = CONDITION_VARIABLE_INIT;
    CONDITION_VARIABLE done_ = CONDITION_VARIABLE_INIT;
    std::deque<std::unique_ptr<Job>> jobs_;  // in the order given
    bool quit_ = false;
};

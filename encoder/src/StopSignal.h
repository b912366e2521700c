// A sticky stop request shared by the thread that runs an encode and the
// thread that asks it to stop; FFmpeg polls it through AVIOInterruptCB, so
// blocking reads, probes and writes give up at once.
#pragma once

#include <atomic>

extern "C" {
#include <libavformat/avio.h>
}

class StopSignal {
public:
    StopSignal() = default;
    // A signal that also counts as raised whenever `also` is (not the other
    // way round): a part of the work can be ended alone, and Stop ends it too.
    explicit StopSignal(const StopSignal* also) : also_(also) {}
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    void Raise() { raised_.store(true, std::memory_order_release); }
    bool Raised() const { return raised_.load(std::memory_order_acquire) || (also_ && also_->Raised()); }

    AVIOInterruptCB InterruptCallback() { return AVIOInterruptCB{&StopSignal::Poll, this}; }

private:
    static int Poll(void* opaque) { return static_cast<StopSignal*>(opaque)->Raised() ? 1 : 0; }

    std::atomic<bool> raised_{false};
    const StopSignal* also_ = nullptr;
};

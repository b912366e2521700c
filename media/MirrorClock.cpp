#include "media/MirrorClock.h"

void MirrorClock::Reset() { clock.Reset(); }

FilePlace MirrorClock::Advance(uint64_t headerUs, uint64_t receivedUs) {
    // Header times are below 2^32 seconds: they fit.
    return clock.Place((int64_t)headerUs, receivedUs, false);
}

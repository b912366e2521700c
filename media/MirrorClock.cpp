#include "media/MirrorClock.h"

void MirrorClock::Reset() {
    started = false;
    newest = 0;
    shift = 0;
}

int64_t MirrorClock::Advance(uint64_t headerUs, uint64_t maxLateUs) {
    if (!started) {
        started = true;
        newest = headerUs;
        shift = 0;
    } else if (headerUs < newest && newest - headerUs > maxLateUs) {
        shift += (int64_t)(newest - headerUs);  // re-based
        newest = headerUs;
    } else if (headerUs > newest) {
        newest = headerUs;
    }
    return (int64_t)headerUs + shift;
}

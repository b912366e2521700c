#include "media/MediaLibraries.h"

#include <atomic>

#include "encoder/include/qzencoder2/IQZEnc2.h"
#include "media/OutputLibraries.h"

namespace {

// Set while the libraries are started; any thread may start or stop them.
std::atomic<bool> started{false};

}  // namespace

void InitMediaLibraries() {
    if (!started.exchange(true))
        qzenc2_init();
}

void ShutdownMediaLibraries() {
    if (started.exchange(false)) {
        shutdown_ao_dsound();
        shutdown_vo_d3d();
    }
}

// True between InitMediaLibraries and ShutdownMediaLibraries; for the tests,
// which declare it themselves.
bool MediaLibrariesStarted() { return started.load(); }

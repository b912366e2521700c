// What the engine's and the window's tests reach of a ZDConvertController
// beyond its public face: the flags they set to stand for an export whose
// worker is still ending, the frame-size choice dictionary they read,
// whether a worker is held, and the result code of the last export
// (EXPORT_RESULT_*, Export's code).
#pragma once

#include <atomic>

#include "engine/ZDConvertController.h"

struct ZDConvertControllerTestAccess {
    static std::atomic<uint32_t>& Flags(ZDConvertController& controller) { return controller.flags; }
    static CFMutableDictionaryRef FrameSizeChoices(ZDConvertController& controller) {
        return controller.FrameSizeChoices;
    }
    static bool HoldsWorker(const ZDConvertController& controller) { return (bool)controller.worker; }
    static int LastExportResult(const ZDConvertController& controller) { return controller.lastResult.load(); }
};

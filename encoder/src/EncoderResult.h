// The results of an encode besides 0 (the movie was written), shared by its
// stages, the result an FFmpeg error stands for, and the record a failed step
// leaves.
#pragma once

#include <string>
#include <utility>

extern "C" {
#include <libavutil/error.h>
}

enum QZEncoderResult {
    QZENC_ERR_STATE = -1,        // Run called twice, or no input or output was given
    QZENC_ERR_DESCRIPTION = -2,  // a description cannot be read or is malformed
    QZENC_ERR_OUTPUT = -3,       // the output cannot be replaced, written or put in place
    QZENC_ERR_ENCODE = -4,       // the encoders failed
    QZENC_ERR_STOPPED = -5,      // Stop was called
    QZENC_ERR_MEMORY = -6,       // memory ran out
};

// QZENC_ERR_MEMORY for FFmpeg's "out of memory", otherwise the result given.
inline int FFmpegResult(int error, int otherwise) { return error == AVERROR(ENOMEM) ? QZENC_ERR_MEMORY : otherwise; }

// A failed step of a run: its name, the result it gives and the underlying
// error's text (FFmpeg's or the system's; empty when there is none). The side
// or stage that fails sets it where the failure happens; the first failure is
// the one kept.
struct RunFailure {
    const char* step = nullptr;  // e.g. "writing"; nullptr: nothing failed
    int code = 0;
    std::string detail;

    bool Failed() const { return step != nullptr; }
    // Keeps the failure unless one is kept already; gives the code.
    int Set(const char* failedStep, int failedCode, std::string text = std::string()) {
        if (!step) {
            step = failedStep;
            code = failedCode;
            detail = std::move(text);
        }
        return failedCode;
    }
};

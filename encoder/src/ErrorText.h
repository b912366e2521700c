// The texts of the errors a failed step passes on, and the result an FFmpeg
// error stands for. Also compiled into the engine, which tells its own
// failures the same way.
#pragma once

#include <string>

// FFmpeg's text for one of its error codes (av_strerror).
std::string FFmpegErrorText(int error);
// The system's message for an error code (GetLastError), without its line
// end; empty when the system has none.
std::string SystemErrorText(unsigned long error);
// QZENC_ERR_MEMORY for FFmpeg's "out of memory", otherwise the result given.
int FFmpegResult(int error, int otherwise);

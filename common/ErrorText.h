// The texts of the errors a failed step passes on: the encoder library's
// failures and the engine's own are told with the same texts.
#pragma once

#include <string>

// FFmpeg's text for one of its error codes (av_strerror).
std::string FFmpegErrorText(int error);
// The system's message for an error code (GetLastError), without its line
// end; empty when the system has none.
std::string SystemErrorText(unsigned long error);

// One media file opened for one kind of stream, decoded with the
// send/receive API. Errors inside the stream end it early: the callers pad
// what is missing. The file is read through our own reader, so that Stop
// also ends a read that blocks.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>

#include "FFmpegHolders.h"

class InputFile;
class StopSignal;

class MediaInput {
public:
    MediaInput();
    MediaInput(const MediaInput&) = delete;
    MediaInput& operator=(const MediaInput&) = delete;
    ~MediaInput();

    // Opens the best stream of the type and seeks to just before startUs
    // (microseconds from the stream's first timestamp). false when the file
    // cannot be opened or has no decodable stream of that type.
    bool Open(const std::string& utf8Path, AVMediaType type, int64_t startUs, StopSignal* stop);

    // Decodes the next frame into frame (which is unreferenced first); false
    // at the end of the stream, on a fatal error or when stopped.
    bool Decode(AVFrame* frame);

    // A frame's time in microseconds from the stream's first timestamp.
    int64_t FrameTimeUs(const AVFrame* frame) const;

private:
    // In the order they are made; freed the other way round, the file last.
    std::unique_ptr<InputFile> file_;
    IoContextPtr io_;  // reads file_
    InputContextPtr fmt_;
    CodecContextPtr dec_;
    PacketPtr pkt_;
    int index_ = -1;
    int64_t origin_ = 0;  // the stream's first timestamp, in its time base
    AVRational timeBase_{1, 1};
    bool drained_ = false;  // the decoder was sent its end
    int errors_ = 0;
};

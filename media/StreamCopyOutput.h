// One container file that receives a stream's compressed packets unchanged (a
// stream copy): the stream's parameters come from an opened decoder context,
// packet times are given in microseconds from the first packet written.
// Used by the audio and video stream savers; one caller at a time.
#pragma once

#include <stdint.h>

#include <string>

#include "core/AVRef.h"

struct StreamCopyOutputTestAccess;

// The extradata is too large to copy.
#define STREAM_COPY_ERROR_EXTRADATA (-22)
// The copy of the extradata could not be allocated.
#define STREAM_COPY_ERROR_NO_MEMORY (-12)

class StreamCopyOutput {
public:
    StreamCopyOutput() = default;
    ~StreamCopyOutput();
    StreamCopyOutput(const StreamCopyOutput&) = delete;
    StreamCopyOutput& operator=(const StreamCopyOutput&) = delete;

    // Opens path (system code page) for the muxer formatName ("mov") with one
    // stream copying the decoder's parameters, and writes the header. 0; -1
    // without a decoder or path; -2 when no output or stream can be made; -3
    // without stream parameters; STREAM_COPY_ERROR_EXTRADATA,
    // STREAM_COPY_ERROR_NO_MEMORY, or FFmpeg's code when the file cannot be
    // opened or its header written (the unfinished file is removed).
    int Open(const char* formatName, const char* path, const AVCodecContext* decoder);
    // The same into an I/O context of the caller's (seekable for "mov"),
    // which Close flushes but neither closes nor frees; -1 without io.
    int Open(const char* formatName, AVIOContext* io, const AVCodecContext* decoder);
    // Writes the trailer and closes the file: 0, or FFmpeg's code when the
    // trailer or the close failed (the file is kept all the same); 0 when
    // not open.
    int Close();
    bool IsOpen() const { return context != nullptr; }

    // 0; -1 for no data, size <= 0 or no open output; -2 when the muxer
    // refuses the packet. The first packet after Open sets time zero.
    int WritePacket(const uint8_t* data, int size, int64_t timestampUs, bool keyFrame);
    // The same for a unit its clock placed after the newest written one: a
    // time that falls on the newest packet's tick of the stream's time base,
    // or before it, is written one tick after it.
    int WritePacketAfterNewest(const uint8_t* data, int size, int64_t timestampUs, bool keyFrame);

private:
    friend struct StreamCopyOutputTestAccess;
    // Open in three stages: CreateStream, CopyParameters, WriteHeader; a stage
    // that fails undoes what was made.
    int OpenWith(const char* formatName, const std::string& url, AVIOContext* io, const AVCodecContext* decoder);
    // The output context for the muxer and path, with its one stream.
    int CreateStream(const char* formatName, const std::string& url, AVIOContext* io);
    // The decoder's parameters into the stream (for audio also its time base).
    int CopyParameters(const AVCodecContext* decoder);
    int CopyAudioParameters(const AVCodecContext* decoder);
    // Opens the file (or takes the caller's I/O context) and writes the header.
    int WriteHeader(const std::string& url, AVIOContext* io);
    void Discard(bool fileOpened);
    int Write(const uint8_t* data, int size, int64_t timestampUs, bool keyFrame, bool afterNewest);

    AVOutputRef context;
    AVStream* stream = nullptr;  // context's
    // The I/O context is the caller's (not closed here).
    bool callerIo = false;
    bool firstTimestampSet = false;
    int64_t firstTimestamp = 0;
    // The newest written packet's time in the stream's time base, once one is.
    bool written = false;
    int64_t newestTimestamp = 0;
};
